// What a ring part needs of the objects that touch it, and whom it tells about a break.
// The ball's components implement RingBallMover (BallMover) and RingBall (Ball), the ink
// emitter and its dots implement RingInkSource (Inq) and RingInkDot (InqDot); a part finds them
// with GetComponent. The finish and the multiplier plates see the ball through FinishBallMover
// and FinishBall, so tower/ never includes ball/. Game sets RingEvents::onBrickCrash and the sound service sets
// playSound at start-up; unset hooks do nothing, so rings also run alone in tests and tools.
#pragma once
#include <functional>
#include <string>

#include "engine/core/math.h"

namespace eng {
class Object;
}

namespace qp {

// The player's ball motion as the rings see it.
class RingBallMover {
 public:
  virtual ~RingBallMover() = default;
  virtual bool isMoved() const = 0;    // driven down by a held touch
  virtual bool isStopped() const = 0;  // inside the grace time after a survived wall contact
  // The lowest smashed ring; the parts lower it towards every ring they break.
  virtual eng::Vec3 GetLastKillPos() const = 0;
  virtual void SetLastKillPos(const eng::Vec3& pos) = 0;
  // A wall was hit while the ball was being driven down (not in fire mode).
  virtual void BallWall() = 0;
};

// The ball body as the rings see it.
class RingBall {
 public:
  virtual ~RingBall() = default;
  virtual bool IsKilled() const = 0;
  virtual bool IsFireMode() const = 0;
  // Rings smashed during the current press.
  virtual int GetKillCounter() const = 0;
  virtual void SetKillCounter(int count) = 0;
  // The colour ink dots take.
  virtual eng::Color GetColor() const = 0;
};

// The ball motion as the finish sees it.
class FinishBallMover {
 public:
  virtual ~FinishBallMover() = default;
  virtual bool isKilled() const = 0;
  // The finish ends a held drop: the ball lands on it.
  virtual void MoveUp(bool move) = 0;
  // The finish's glass broke: the ball falls freely into the bonus stage.
  virtual void FallMode() = 0;
};

// The ball body as the finish and the multiplier plates see it.
class FinishBall {
 public:
  virtual ~FinishBall() = default;
  virtual bool IsFireMode() const = 0;
  // The finish puts the fire out as the ball reaches it.
  virtual void SetFireMode(bool fireMode) = 0;
  // A multiplier plate splits the ball into this many.
  virtual void BornBalls(int count) = 0;
};

// The ink emitter on a ball: the template of the dots it leaves.
class RingInkSource {
 public:
  virtual ~RingInkSource() = default;
  virtual const eng::Object* InkTemplate() const = 0;
};

// A freshly made ink dot: colours itself and lays itself onto what it touches.
class RingInkDot {
 public:
  virtual ~RingInkDot() = default;
  virtual void Build(const eng::Color& c) = 0;
};

struct RingEvents {
  // A ring broke: Game scores it, advances the progress and reveals the next hidden ring.
  static inline std::function<void()> onBrickCrash;
  // SoundsMan.Play(name, delay, gap).
  static inline std::function<void(const std::string& name, float delay, float gap)> playSound;

  static void BrickCrash() {
    if (onBrickCrash) onBrickCrash();
  }
  static void PlaySound(const std::string& name, float delay = 0, float gap = 0) {
    if (playSound) playSound(name, delay, gap);
  }
};

}  // namespace qp
