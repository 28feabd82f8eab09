/*
 * Collects offscreen drawings in one process-wide list and later plays them on a render device.
 * Queue adds or replaces an entry; DrawAll takes the whole list and, for each target, begins a
 * pass, sorts its usable items into opaque and transparent ones and hands both lists to DrawItems,
 * which turns them into instanced calls.
 */
#include "engine/render/texture_pass.h"

#include <algorithm>

#include "engine/core/log.h"

namespace eng {
namespace {

std::vector<TexturePass>& Queued() {
  static std::vector<TexturePass> queue;
  return queue;
}

// Neighbours with the same mesh and material go in one instanced call, as in the scene.
void DrawItems(RenderDevice& device, const std::vector<const TexturePassItem*>& items,
               std::vector<InstanceData>& instances) {
  size_t i = 0;
  // A run's first item matches itself, so each round moves on by at least one. Pairs A, A, B, A
  // give three calls with 2, 1 and 1 instances: only neighbours join, which keeps the caller's
  // order.
  while (i < items.size()) {
    const TexturePassItem& first = *items[i];
    instances.clear();
    for (; i < items.size() && items[i]->mesh == first.mesh && items[i]->material == first.material; ++i)
      instances.push_back({items[i]->model, items[i]->color.ToVec4()});
    DrawParams params = first.material->Params();
    params.color = Vec4(1);  // the instance colour carries it
    params.scissor = false;
    device.DrawMesh(*first.mesh, params, instances.data(), instances.size());
  }
}

}  // namespace

void TexturePasses::Queue(TexturePass pass) {
  ENG_ASSERT(pass.target && pass.target->IsTarget(), "queue passes only for textures made by Texture::CreateTarget");
  std::vector<TexturePass>& queue = Queued();
  for (TexturePass& queued : queue)
    if (queued.target == pass.target) {
      // The new pass takes the old one's place: A, B, then A again draws the new A before B.
      queued = std::move(pass);
      return;
    }
  queue.push_back(std::move(pass));
}

const std::vector<TexturePass>& TexturePasses::Pending() { return Queued(); }

void TexturePasses::Clear() { Queued().clear(); }

void TexturePasses::DrawAll(RenderDevice& device) {
  // Taken out first: a texture released while drawing must not see the queue half done.
  std::vector<TexturePass> passes;
  // A pass queued while these are drawn waits for the next DrawAll.
  passes.swap(Queued());
  std::vector<const TexturePassItem*> opaque, transparent;
  std::vector<InstanceData> instances;
  for (TexturePass& pass : passes) {
    Texture& target = *pass.target;
    target.MarkDrawn();
    if (!device.BeginTexturePass(target, pass.samples, pass.clear)) continue;
    pass.frame.targetSize = Vec2(float(target.Width()), float(target.Height()));
    device.SetFrameParams(pass.frame);
    opaque.clear();
    transparent.clear();
    for (const TexturePassItem& item : pass.items) {
      // DrawItems dereferences mesh and material unchecked, so items lacking either must be
      // dropped here.
      if (!item.mesh || !item.material || item.material->IsDestroyed() || item.mesh->Data().Empty()) continue;
      (item.material->IsTransparent() ? transparent : opaque).push_back(&item);
    }
    // Grouping by material, then mesh, gives DrawItems long runs; the pointer order itself means
    // nothing.
    std::stable_sort(opaque.begin(), opaque.end(), [](const TexturePassItem* a, const TexturePassItem* b) {
      if (a->material != b->material) return a->material < b->material;
      return a->mesh < b->mesh;
    });
    // Far to near along the view (clip-space depth of each item's origin).
    const Mat4& viewProj = pass.frame.viewProj;
    const auto depth = [&](const TexturePassItem* i) {
      const Vec4 c = viewProj * i->model[3];
      return c.w != 0 ? c.z / c.w : c.z;
    };
    std::stable_sort(transparent.begin(), transparent.end(),
                     [&](const TexturePassItem* a, const TexturePassItem* b) { return depth(a) > depth(b); });
    DrawItems(device, opaque, instances);
    DrawItems(device, transparent, instances);
    device.EndTexturePass();
  }
}

}  // namespace eng
