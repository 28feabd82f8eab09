/*
 * Keeps a never-null pointer to the current host, which must outlive its installation.
 */
#include "fx/effect_host.h"

namespace qp {
namespace {
EffectHost g_defaultHost;
EffectHost* g_host = &g_defaultHost;
}  // namespace

EffectHost& EffectHost::Get() { return *g_host; }
void EffectHost::Install(EffectHost* host) { g_host = host ? host : &g_defaultHost; }

}  // namespace qp
