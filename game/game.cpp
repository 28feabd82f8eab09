/*
 * Carries a run from Restart, which resets the state and has the tower built, through onBrickCrash
 * for each smashed ring to onCrash or onFinish. On the winning side onFinishFirst takes the ball
 * out of the player's hands and onCuppFilled hands the touches to the cup. The flags for these
 * stages are cleared by Restart. The score total lives in Stats, while m_localScore counts this
 * run alone. Awake must come before OnEnable, which makes the first Restart.
 */
#include "game/game.h"

#include <cmath>

#include "ads/ads.h"
#include "ball/ball.h"
#include "ball/ball_mover.h"
#include "ball/camera_proc.h"
#include "ball/fire_ball_proc.h"
#include "base/analytics.h"
#include "base/game_analytics.h"
#include "base/stats.h"
#include "base/ya_metrica.h"
#include "bonus/cupp.h"
#include "bonus/funnel.h"
#include "bonus/stack_digg.h"
#include "engine/core/main_loop.h"
#include "engine/core/object.h"
#include "engine/core/time.h"
#include "engine/core/trace.h"
#include "engine/physics/convex_hull_collider.h"
#include "fx/sounds_man.h"
#include "fx/timer_call.h"
#include "fx/vibro.h"
#include "screens/game_ui.h"
#include "screens/skin_unlock_sys.h"
#include "screens/ui_proc.h"
#include "tower/bg_color.h"
#include "tower/road_builder.h"
#include "tower/shape_man.h"
#include "tower/skin_man.h"

namespace qp {
namespace {
float RunTime() { return float(eng::Time::GameTime()); }
}  // namespace

Game::Game() {
  m_pitch = 1.0f;
  _instance = this;
}

Game::~Game() {
  if (_instance == this) _instance = nullptr;
}

void Game::OnDestroy() {
  if (_instance == this) _instance = nullptr;
  // The ad service's notification slots are static: the one who filled them empties them.
  if (m_subscribed) {
    ADs::SubscribeShown(nullptr);
    ADs::SubscribeHidden(nullptr);
    m_subscribed = false;
  }
}

void Game::Awake() {
  // The start position must be read before a Restart moves the ball, since each Restart puts it
  // back there.
  if (BallMover* mover = m_ballMover.Get()) {
    m_startPos = mover->GetTransform().Position();
    m_ball = mover->GetObject()->GetComponent<Ball>();
  }
  m_fire = GetObject()->GetComponent<FireBallProc>();
}

void Game::OnEnable() {
  // Enabling again must not throw away the run in progress, since Restart is called below.
  if (m_subscribed) return;
  m_subscribed = true;
  if (auto* loop = eng::MainLoop::Instance()) loop->SetTargetFrameRate(60);
  const eng::Ref<Game> self(this);
  ADs::SubscribeShown([self](bool rewarded) {
    if (self) self->AdShown(rewarded);
  });
  ADs::SubscribeHidden([self](bool rewarded) {
    if (self) self->AdHidden(rewarded);
  });
  PrepareTowerHulls();
  Restart();
}

// Every ring shape and the finish get their collision hulls computed now, at start-up, on the
// workers, instead of in the first frame each one comes into play.
void Game::PrepareTowerHulls() const {
  std::vector<const eng::Object*> templates;
  if (const ShapeMan* shapes = ShapeMan::Instance())
    for (const auto& shape : shapes->m_list) templates.push_back(shape.Get());
  if (m_roadBuilder) templates.push_back(m_roadBuilder->m_prefFinish.Get());
  std::vector<const eng::ConvexHullCollider*> hulls;
  for (const eng::Object* t : templates) {
    if (!t) continue;
    std::vector<eng::ConvexHullCollider*> found;
    t->GetComponentsInChildren(found, true);
    hulls.insert(hulls.end(), found.begin(), found.end());
  }
  eng::ConvexHullCollider::PrepareHulls(hulls);
}

void Game::TraceCall(const char* call) const {
  if (!eng::Trace::Enabled()) return;
  eng::Trace::Emit("game", {{"call", call},
                            {"level", Stats::Instance().level()},
                            {"score", Stats::Instance().scores()},
                            {"local_score", m_localScore},
                            {"killed", m_numKilled}});
}

// Each smashed ring raises the pitch by 0.06 and each fixed step takes 0.011 back, down to 1.0.
// One ring's rise is gone after six steps, so only rings smashed in quick succession climb in
// pitch.
void Game::FixedUpdate() { m_pitch = std::max(1.0f, m_pitch - 0.011f); }

// Starts the level that Stats names from the beginning. ShapeMan and SkinMan must exist by now, as
// both are used without a test. The score total is left alone here: onCrash zeroes it after a
// loss, and onFinish does not.
void Game::Restart() {
  Stats& stats = Stats::Instance();
  stats.NotePlayedToday();  // a game left open past midnight plays the next day too
  m_cupp = nullptr;
  m_pitch = 0;  // the next fixed step lifts it to 1.0
  m_localScore = m_numKilled = m_numContinue = 0;
  m_finished = m_finishedFirst = m_crashed = false;
  m_startTime = RunTime();

  if (BallMover* mover = m_ballMover.Get()) {
    mover->GetTransform().SetPosition(m_startPos);
    mover->Reset();
  }
  if (Ball* ball = m_ball.Get()) {
    ball->Reset();
    ball->SetFireMode(false);
  }

  const int level = stats.level();
  eng::Object* shape = ShapeMan::Instance()->GetShape(level);
  const Skin skin = SkinMan::Instance()->SkinForLevel(level);

  m_numBricks = m_roadBuilder ? m_roadBuilder->Build(level, skin, shape) : 0;
  // The next start is this level again or the next one, a few rings longer at most.
  if (m_roadBuilder) m_roadBuilder->StockFor({shape, ShapeMan::Instance()->GetShape(level + 1)}, m_numBricks + 8);
  if (StackDigg* stack = StackDigg::Instance()) stack->Reset();

  GameUI* hud = m_ui ? m_ui->m_gameUI.Get() : nullptr;
  if (hud) hud->ShowFireBar(false, eng::Color::White());

  if (m_bg) {
    if (!skin.texture.empty())
      m_bg->SetTexture(skin.texture);
    else
      m_bg->SetColor(skin.colBG1, skin.colBG2);
  }
  if (Ball* ball = m_ball.Get()) ball->SetColor(skin.colBall);
  if (hud) hud->SetColor(skin.colBall);
  if (CameraProc* cam = m_camera.Get()) cam->Reset();

  const int a = stats.attempt();
  stats.attempt(a + 1);
  TraceCall("Restart");

  Analytics::SendEvent("LEVEL_START", "day", stats.DaysFromStart(), "level", level, "attempt", a);
  YaMetrica::SendEvent("level_start", "level", level, "day", stats.DaysFromStart());
  GameAnalytics::SendLevelStartCounter(level);
}

// Resumes the same tower after a crash: the smashed rings, m_localScore and m_startTime stay as
// they were, and the ball goes to the builder's top figure position. Clearing m_crashed lets the
// next crash count.
void Game::Continue() {
  m_numContinue += 1;
  m_crashed = false;
  if (BallMover* mover = m_ballMover.Get()) mover->Reset(m_roadBuilder ? m_roadBuilder->TopFigurePos() : eng::Vec3(0));
  if (Ball* ball = m_ball.Get()) ball->Reset();
  TraceCall("Continue");
}

void Game::onBrickCrash() {
  Stats& stats = Stats::Instance();
  SoundsMan::PlayPitch("brick", m_pitch);
  Vibro::Light();
  m_pitch += 0.06f;
  m_numKilled += 1;

  FireBallProc* fire = m_fire.Get();
  // The fire state is read before onKillBrick, so a ring counts double only if the fire was
  // already burning when it broke; the ball's look below follows the state after that call.
  const int p = fire && fire->IsFire() ? 2 : 1;
  m_localScore += p;
  stats.scores(stats.scores() + p);
  SkinUnlockSys::m_localScore += p;

  if (GameUI* hud = m_ui ? m_ui->m_gameUI.Get() : nullptr)
    hud->UpdateUI(m_numBricks > 0 ? float(m_numKilled) / float(m_numBricks) : 0.0f, stats.scores());
  if (m_roadBuilder) m_roadBuilder->UpdateVisible();
  if (fire) fire->onKillBrick();

  if (Ball* ball = m_ball.Get()) {
    const bool on = fire && fire->IsFire();
    if (on && !ball->IsFireMode()) ball->SetFireMode(true);
    if (!on && ball->IsFireMode()) ball->SetFireMode(false);
  }
  // The camera stops following near the end of the tower: of 30 rings, the 25th smash leaves 5 and
  // still moves it, the 26th leaves 4 and does not.
  if (m_numBricks - m_numKilled >= 5 && m_camera && m_ballMover) m_camera->SetBallPos(m_ballMover->Pos(), 0.1f);
  TraceCall("onBrickCrash");
}

// Ends the run as a loss. The trace, the screen and the best score take the total before it is
// zeroed, so that order must stay.
void Game::onCrash() {
  if (m_crashed) return;  // one death, one game over
  m_crashed = true;
  Stats& stats = Stats::Instance();
  SoundsMan::Play("game_over");
  Vibro::Heavy();
  // A continue is offered only after none or one has been used, so at most two in a run, and not
  // before the eleventh smashed ring.
  const bool canContinue = m_numContinue <= 1 && m_numKilled > 10;
  TraceCall("onCrash");
  if (m_ui) m_ui->ShowGameOver(canContinue, stats.scores());
  if (FireBallProc* fire = m_fire.Get()) fire->Reset();
  stats.bestScores(stats.scores());
  stats.scores(0);

  // For the percentage below, 7 rings of 30 make 23.3, sent as 23; a tower without rings sends 0.
  const int level = stats.level();
  Analytics::SendEvent("LEVEL_FAIL", "day", stats.DaysFromStart(), "level", level, "skin", stats.skin(), "attempt",
                       stats.attempt());
  // Progress as a whole percentage, cut toward zero.
  const int progress = m_numBricks > 0 ? int(float(m_numKilled) / float(m_numBricks) * 100.0f) : 0;
  YaMetrica::SendEvent("level_finish", "level", level, "result", std::string("lose"), "skin", stats.skin(), "progress",
                       progress, "time", RunTime() - m_startTime);
  SkinUnlockSys::Instance().GameOver();
}

// From here on onClick no longer moves the ball. The camera goes to the ball's present place after
// 0.3 s and to a point 3 units above the cup after 1 s. Both places are captured by value now, so
// later movement does not change them.
void Game::onFinishFirst() {
  m_finishedFirst = true;
  if (FireBallProc* fire = m_fire.Get()) fire->Reset();
  TraceCall("onFinishFirst");
  const eng::Vec3 p = m_ballMover ? m_ballMover->Pos() : eng::Vec3(0);
  eng::Ref<CameraProc> cam = m_camera;
  TimerCall::RunLater(
      [cam, p] {
        if (cam) cam->SetBallPos(p, 0.1f);
      },
      0.3f);
  eng::Vec3 v(0);
  if (m_roadBuilder && m_roadBuilder->m_objFunnel)
    if (Funnel* funnel = m_roadBuilder->m_objFunnel->GetComponent<Funnel>())
      if (Cupp* cup = funnel->Cup()) v = cup->GetTransform().Position();
  TimerCall::RunLater(
      [cam, v] {
        if (cam) cam->SetBallPos(v + eng::Vec3(0, 3, 0), 0.014f);
      },
      1.0f);
}

// Touches go to this cup from now on. A full cup leaves the run open with the camera between its
// stack and itself, so onFinish must then be called separately; a null cup or one that is not full
// finishes the run at once.
void Game::onCuppFilled(Cupp* cupp) {
  m_cupp = cupp;
  TraceCall("onCuppFilled");
  if (cupp && cupp->IsCapFull()) {
    if (CameraProc* cam = m_camera.Get()) {
      cam->SetOffset(0, -6, -15, 0.6f);
      const eng::Vec3 mid = (cupp->GetStackDiggPos() + cupp->GetTransform().Position()) * 0.5f;
      cam->SetBallPos(mid, 0.014f);
    }
  } else {
    onFinish();
  }
  if (GameUI* hud = m_ui ? m_ui->m_gameUI.Get() : nullptr) hud->HideTop(true);
}

void Game::onFinish() {
  if (m_finished) return;
  m_finished = true;
  Stats& stats = Stats::Instance();
  Vibro::Medium();
  SoundsMan::Play("game_compl");
  TraceCall("onFinish");
  // Read once, before the win screen and the unlock system are told, so both reports name the
  // level just played.
  const int level = stats.level();
  if (m_ui) m_ui->ShowWin(level, m_localScore);
  if (FireBallProc* fire = m_fire.Get()) fire->Reset();
  stats.bestScores(stats.scores());

  Analytics::SendEvent("LEVEL_COMPL", "day", stats.DaysFromStart(), "level", level, "skin", stats.skin(), "attempt",
                       stats.attempt());
  YaMetrica::SendEvent("level_finish", "level", level, "result", std::string("win"), "skin", stats.skin(), "progress",
                       100, "time", RunTime() - m_startTime);
  SkinUnlockSys::Instance().LevelCompleted(level);
}

void Game::onMoveCamera(const eng::Vec3& pos) {
  if (CameraProc* cam = m_camera.Get()) cam->SetBallPos(pos, 0.014f);
}

// A press closes the main menu and still acts on the game: it goes to the cup if there is one,
// otherwise to the ball until the first finish. Releases are passed on too.
void Game::onClick(bool pressed) {
  if (pressed && m_ui) m_ui->ShowMainMenu(false);
  if (Cupp* cupp = m_cupp.Get()) {
    cupp->Touch(pressed);
    return;
  }
  if (!m_finishedFirst)
    if (BallMover* mover = m_ballMover.Get()) mover->MoveUp(pressed);
}

void Game::Update() {
  FireBallProc* fire = m_fire.Get();
  if (!fire) return;
  GameUI* hud = m_ui ? m_ui->m_gameUI.Get() : nullptr;
  const bool on = fire->IsFire();
  if (hud) {
    // ShowFireBar zeroes this target when it shows or hides the bar, so on such a frame the value
    // only arrives with the next Update.
    hud->m_targetCircleAmount = fire->m_fireFill;
    if (on)
      hud->ShowFireBar(true, eng::Color(1, 0, 0, 1));
    else
      hud->ShowFireBar(fire->m_accFire, eng::Color(1, 1, 1, 1));
    hud->ShowWarningFire(on && fire->m_fireFill < 0.2f);
  }
  // The fire can end between two smashes, so fire mode is switched off here as well; switching it
  // on is left to onBrickCrash.
  if (Ball* ball = m_ball.Get())
    if (!on && ball->IsFireMode()) ball->SetFireMode(false);
}

void Game::AdShown(bool rewarded) {
  Vibro::Mute(true);
  SoundsMan::MuteSFX(true);
}

// Puts back the player's saved settings instead of simply unmuting, so sound or vibration turned
// off before the ad stays off after it.
void Game::AdHidden(bool rewarded) {
  Vibro::Mute(Stats::Instance().muteVibro());
  SoundsMan::MuteSFX(Stats::Instance().muteSFX());
}

}  // namespace qp
