// Shatters the children of an object for the digging stack (its rings and its finish core):
// through the plate shatter of the finish line when the assembly has linked it
// (BonusLinks::shatter), otherwise by a burst of our own: every child gets a rigid body, flies
// up and outwards round the object's axis with a spin, and shrinks to a quarter in 0.6 s.
#pragma once

namespace eng {
class Object;
}

namespace qp {

void ShatterChildren(eng::Object* source);

}  // namespace qp
