/*
 * Passes the reset to the linked cup, if any.
 */
#include "bonus/funnel.h"

#include "bonus/cupp.h"

namespace qp {

void Funnel::Reset() {
  if (Cupp* cup = m_cupp.Get()) cup->Reset();
}

}  // namespace qp
