// Haptic taps for gameplay and screens: light, medium and heavy impacts through the platform's
// haptic service (eng::Haptics::Instance()), each kind limited to one tap per 0.05 s of game
// time; a tap refused by the limiter is dropped, not delayed. Static only. Every tap that passes
// the limiter while vibration is on is traced as "haptic" here, so the app must not trace
// through the service's observer as well.
#pragma once
#include <array>

namespace qp {

class Vibro {
 public:
  static constexpr float _interval = 0.05f;

  static void Light();
  static void Medium();
  static void Heavy();
  // 0 light, 1 medium, 2 heavy (the effect framework's modes); any other mode does nothing.
  static void Tap(int mode);
  // Switches the haptic service's global enable flag.
  static void Mute(bool mute);
  static bool Muted();
  // The limiter: true (and the kind's time taken) when the last tap of kind i is at least
  // _interval seconds old. Indices 0..8; only 0, 1 and 2 are used.
  static bool IntCalc(int i);
  // Forgets every tap time (a new run of the real clock: tests and restarts of the app).
  static void ResetLimiter();

 private:
  // Far in the past, so the first tap of each kind always passes.
  static constexpr double kNever = -1e9;
  static inline std::array<double, 9> _time = {kNever, kNever, kNever, kNever, kNever, kNever, kNever, kNever, kNever};
};

}  // namespace qp
