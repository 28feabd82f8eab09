#include "app/app.h"

#include <chrono>
#include <filesystem>

#include "ads/house_ads_service.h"
#include "app/assembly/ads_assembly.h"
#include "app/assembly/consent_assembly.h"
#include "app/assembly/scene_assembly.h"
#include "app/assembly/screens_assembly.h"
#include "app/harness_click.h"
#include "app/preset.h"
#include "app/ui_dump.h"
#include "engine/core/file_text.h"
#include "engine/core/log.h"
#include "engine/core/random.h"
#include "engine/core/time.h"
#include "engine/core/trace.h"
#include "engine/platform/frame_loop.h"
#include "engine/render/render_quality.h"
#include "screens/simple_loc_proc.h"

namespace qp {
namespace {

// Taken while the program's globals are set up, before main: the start of the start-up time.
const auto kProcessStart = std::chrono::steady_clock::now();

// The last line takes whatever is neither int32_t nor float to be a string; std::get throws for
// any other alternative, so a new value type in the store needs its own branch here.
nlohmann::ordered_json StoreValueJson(const eng::KeyValueStore::Value& v) {
  if (auto* i = std::get_if<int32_t>(&v)) return *i;
  if (auto* f = std::get_if<float>(&v)) return eng::Trace::Float(*f);
  return std::get<std::string>(v);
}

// Completes the remote fetch of the harness half a second into the run.
class RemoteCompleter : public eng::Component {
  ENG_COMPONENT(RemoteCompleter)
 public:
  eng::RemoteConfig* m_remote = nullptr;
  std::string m_body;
  int m_response = 0;
  void Start() override {
    Invoke("complete", 0.5f, [this] { m_remote->CompleteLocally(m_response, m_body); });
  }
};

// Writes what the disk refused as soon as it takes it again: a few seconds apart, and at once
// when the game writes anyway (the store retries then by itself).
class StoreRetry : public eng::System {
 public:
  explicit StoreRetry(eng::KeyValueStore& store) : m_store(store) {}
  void EndFrame() override {
    if (m_store.SavingState() != eng::KeyValueStore::Saving::Retrying) return;
    const double now = eng::Time::RealTime();
    if (now < m_next) return;
    m_next = now + kPauseSeconds;
    m_store.Retry();
  }

 private:
  static constexpr double kPauseSeconds = 3.0;
  eng::KeyValueStore& m_store;
  double m_next = 0;
};

}  // namespace

App::~App() {
  ReleaseAds();
  ReleaseConsent();
  eng::RenderQuality::SetListener({});
  m_services.reset();
  if (m_loop && m_storeRetry) m_loop->RemoveSystem(m_storeRetry.get());
  m_engine.reset();
  m_loop.reset();
  m_scene.reset();
  m_remote.reset();
  m_http.reset();
  eng::Trace::SetWriter(nullptr);
  if (m_traceFile && m_traceOwned) std::fclose(m_traceFile);
}

// An empty path counts as success and installs no writer.
bool App::OpenTrace(std::string& error) {
  if (m_options.traceFile.empty()) return true;
  if (m_options.traceFile == "-") {
    m_traceFile = stdout;
  } else {
    // Mode "w" truncates: an earlier trace at the same path is lost.
    m_traceFile = std::fopen(m_options.traceFile.c_str(), "w");
    if (!m_traceFile) {
      error = "cannot write trace " + m_options.traceFile;
      return false;
    }
    m_traceOwned = true;
  }
  // The writer captures this copy by value and does not touch the App, but the stream must stay
  // open for as long as the writer is installed.
  FILE* out = m_traceFile;
  // Flushed line by line: a killed run still leaves a readable trace.
  eng::Trace::SetWriter([out](const std::string& line) {
    std::fputs(line.c_str(), out);
    std::fputc('\n', out);
    std::fflush(out);
  });
  return true;
}

bool App::OpenStore(std::string& error) {
  // A store that cannot be written runs from memory (it says why in the log, and the menu
  // tells the player): the game plays either way.
  m_store.Open(m_options.dataDir + "/store.db");
  if (!m_options.presetFile.empty() && !ApplyPreset(m_options.presetFile, m_store, error)) return false;
  m_store.SetObserver([](const std::string& key, const std::optional<eng::KeyValueStore::Value>& v) {
    if (!eng::Trace::Enabled()) return;
    nlohmann::ordered_json f;
    f["key"] = key;
    if (v)
      f["value"] = StoreValueJson(*v);
    else
      f["deleted"] = true;
    eng::Trace::Emit("store", f);
  });
  return true;
}

// The start time must be set before the seed is chosen, because without a given seed the seed
// comes from this clock.
void App::SetUpClockAndRandom() {
  if (!m_options.now.empty()) {
    eng::DateTime start;
    eng::DateTime::ParseIso(m_options.now, start);
    m_clock.SetStart(start);
  }
  m_clock.SetSecondsSource([] { return eng::Time::RealTime(); });
  // A given seed is tested for presence, so 0 is a valid one. Otherwise the upper half of the tick
  // count is folded onto the lower: ticks of 0x500000003 give 5 ^ 3 = 6.
  const uint32_t seed =
      m_options.seed ? *m_options.seed : uint32_t(m_clock.Now().Ticks() ^ (m_clock.Now().Ticks() >> 32));
  eng::Random::InitState(seed);
}

bool App::SetUpRemoteConfig(std::string& error) {
  m_http = std::make_unique<eng::Http>();
  m_remote = std::make_unique<eng::RemoteConfig>(m_http.get());
  m_remote->SetCacheDir(m_options.dataDir);
  m_remote->LoadCache();
  if (!m_options.headless && m_options.remoteFile.empty()) {
    const std::string url = m_settings.GetString("remote_config_url", "");
    m_remote->Fetch(url, eng::RemoteConfig::TimeoutSeconds(m_settings));
    return true;
  }
  // The harness: --remote answers 200 with its values, otherwise the fetch answers 0.
  auto* completer = m_scene->CreateObject("RemoteCompleter")->AddComponent<RemoteCompleter>();
  completer->m_remote = m_remote.get();
  if (!m_options.remoteFile.empty()) {
    // Handed over as a server's body: a document too large or too deep is refused by the game
    // as from a server, and the run goes on.
    const std::optional<std::string> text = eng::ReadFileText(m_options.remoteFile);
    const size_t start = text ? text->find_first_not_of(" \t\r\n") : std::string::npos;
    if (!text || start == std::string::npos || (*text)[start] != '{' || !nlohmann::json::accept(*text)) {
      error = "remote settings " + m_options.remoteFile + " are not a readable JSON object";
      return false;
    }
    completer->m_body = *text;
    completer->m_response = 200;
  }
  return true;
}

int App::Run(const Options& options) {
  m_options = options;
  using eng::StepResult;
  // Each step says why it stopped the start; a browser page runs them in tasks of their own,
  // none long enough to hold its drawing and input for long (no step of a slowed phone's
  // start is over about 200 ms).
  auto step = [this](const char* name, bool (App::*work)(std::string&)) {
    return eng::StartStep{name, [this, work] {
                            std::string error;
                            if ((this->*work)(error)) return StepResult::Done;
                            std::fprintf(stderr, "quarrypop: %s\n", error.c_str());
                            return StepResult::Failed;
                          }};
  };
  auto always = [](const char* name, std::function<void()> work) {
    return eng::StartStep{name, [work = std::move(work)] {
                            work();
                            return StepResult::Done;
                          }};
  };
  SceneAssembly& scene = m_assembly;
  const bool started = eng::RunStartSteps(
      {step("prepare", &App::Prepare),
       step("store", &App::OpenStoreAndScene),
       step("window", &App::OpenEngine),
       step("gl-device", &App::OpenDevice),
       always("systems", [this] { StartSystems(); }),
       step("services", &App::StartServices),
       always("ads", [this] { StartAds(); }),
       // The ball models' meshes, made in slices where no worker makes them.
       {"ball-skins",
        [this] { return !m_ballSkins || m_ballSkins->PrepareSome(0.03) ? StepResult::Done : StepResult::Again; }},
       always("scene-services", [this, &scene] { scene.BuildServices(*m_sceneContext); }),
       step("tower", &App::BuildTower),
       always("ball", [this, &scene] { scene.BuildBall(*m_sceneContext); }),
       always("screens", [this, &scene] { scene.BuildGameScreens(*m_sceneContext); }),
       always("shop", [this, &scene] { scene.BuildShop(*m_sceneContext); }),
       step("consent", &App::BuildConsent),
       always("wake-screens", [&scene] { scene.WakeScreens(); }),
       always("wake-game", [this] { WakeGame(); })},
      [this] { Loop(); });
  return started ? 0 : 2;
}

// The data folder, the script, and the workers that start making the sounds and ball models.
bool App::Prepare(std::string& error) {
  if (m_options.dataDir.empty()) m_options.dataDir = DefaultDataDir();
  m_contentDir = m_options.contentDir.empty() ? std::string(QP_CONTENT_DIR) : m_options.contentDir;
  std::error_code ec;
  std::filesystem::create_directories(m_options.dataDir, ec);
  // Not fatal: the store then runs from memory and says so.
  if (ec) eng::LogWarning("app", "cannot create the data folder " + m_options.dataDir + ": " + ec.message());

  if (!m_options.scriptFile.empty() && !ReadScript(m_options.scriptFile, m_script, error)) return false;
  if (m_options.headless) eng::SetLogLevel(eng::LogLevel::Warning);
  // The sounds and the ball models take tens of milliseconds to make: they are made on workers
  // while the store opens, the window and its GL driver load and the scene is assembled.
  m_sounds = std::make_unique<SoundBankSynthesis>(m_contentDir + "/sounds.json");
  m_ballSkins = std::make_unique<BallSkinPreparation>(m_contentDir + "/ball_skins.json");
  return true;
}

// The trace, the store, the clock and settings, and the empty scene with its loop and harness.
bool App::OpenStoreAndScene(std::string& error) {
  eng::Time::Reset();
  if (!OpenTrace(error) || !OpenStore(error)) return false;
  SetUpClockAndRandom();
  m_settings.Load(m_contentDir + "/settings.json");

  m_scene = std::make_unique<eng::Scene>();
  m_loop = std::make_unique<eng::MainLoop>(*m_scene);
  m_storeRetry = std::make_unique<StoreRetry>(m_store);
  m_loop->AddSystem(m_storeRetry.get());
  m_harness = std::make_unique<Harness>(std::move(m_script));
  m_loop->AddSystem(m_harness.get());
  m_harness->GetHooks().clock = [this](double s) { m_clock.Shift(s); };
  return true;
}

// The window (or the null backends), the GL device, input, audio, physics and the UI system.
bool App::OpenEngine(std::string& error) {
  m_engine = std::make_unique<EngineRuntime>();
  return m_engine->Open(m_options, *m_loop, error);
}

void App::StartSystems() {
  m_engine->StartSystems(m_contentDir, *m_scene);
  m_harness->GetHooks().press = [this](bool down) { m_engine->GetInput().InjectPress(down); };
  m_harness->GetHooks().touch = [this](bool down, float x, float y) { m_engine->GetInput().InjectPointer(x, y, down); };
}

bool App::OpenDevice(std::string& error) { return m_engine->OpenDevice(error); }

// The remote configuration and the game's services.
bool App::StartServices(std::string& error) {
  if (!SetUpRemoteConfig(error)) return false;
  m_services = std::make_unique<GameServices>(
      GameServices::Deps{m_store, m_clock, *m_remote, m_settings, m_http.get(), *m_loop, m_options.dataDir});
  return true;
}

// The ad service, and what the scene's assembly is given.
void App::StartAds() {
  // Before the screens: the screen controller may start the ads as soon as it is enabled.
  HouseAdsService* ads = AssembleAds(*m_scene, m_settings, m_options);
  m_houseAds = ads;
  m_harness->GetHooks().ads = [ads](const std::string& spec) { ads->ApplyStates(spec); };
  m_sceneContext = std::make_unique<SceneContext>(
      SceneContext{*m_scene, *m_loop, m_options, m_contentDir, m_options.dataDir, *m_engine, *m_services});
  m_sceneContext->settings = &m_settings;
  m_sceneContext->sounds = m_sounds.get();
  m_sceneContext->ballSkins = m_ballSkins.get();
}

bool App::BuildTower(std::string& error) { return m_assembly.BuildTower(*m_sceneContext, error); }
bool App::BuildConsent(std::string& error) { return m_assembly.BuildConsent(*m_sceneContext, error); }

// The run controller wakes (the screens woke a step before: the screen controller started the
// consent flow) and builds the level; the harness's hooks reach into the scene.
void App::WakeGame() {
  m_assembly.WakeGame();
  // The screens' dictionary exists now: the ad cards take their texts from it.
  if (m_houseAds) m_houseAds->SetTranslator(&SimpleLocProc::Localize);
  if (eng::Object* player = m_sceneContext->autoplay)
    m_harness->GetHooks().autoplay = [player](bool on) { player->SetActive(on); };
  m_harness->GetHooks().click = ClickByHandler;
  m_harness->GetHooks().dumpUi = DumpUi;
  m_harness->GetHooks().draw = [this](bool on) { m_loop->SetDrawing(on); };
  m_harness->GetHooks().drawThisFrame = [this] { m_loop->DrawThisFrame(); };
  m_harness->GetHooks().network = [](bool connected) { SetConsentNetwork(connected); };
  m_stats.SetQualityLevel(eng::RenderQuality::Get());
  eng::RenderQuality::SetListener([this](int level) {
    m_stats.SetQualityLevel(level);
    eng::Trace::Emit("quality", {{"level", level}});
  });
}

// A script's `screenshot` action: the frame just drawn, before it is presented.
void App::SaveRequestedScreenshot() {
  const std::string file = m_harness->TakeScreenshotRequest();
  if (file.empty()) return;
  // Headless is tested first, so a run without a renderer reports the failure without trying to
  // save.
  if (m_engine->Headless() || !m_engine->Render().SaveScreenshot(file))
    std::fprintf(stderr, "quarrypop: could not write the screenshot %s%s\n", file.c_str(),
                 m_engine->Headless() ? " (no renderer in a headless run)" : "");
}

// One stderr line per slow frame: where its simulation time went, by phase of the frame.
void App::ReportSlowFrame(int frame) const {
  // The phases are in seconds and are printed as milliseconds: 0.0042 shows as 4.200.
  const eng::MainLoop::Phases& p = m_loop->LastPhases();
  std::fprintf(
      stderr,
      "slow frame %d t=%.3f sim=%.3f ms cpu=%.3f ms: begin %.3f physics %.3f (%d steps) fixed %.3f update %.3f "
      "delayed %.3f after %.3f late %.3f end %.3f objects %zu\n",
      frame, eng::Time::GameTime(), m_loop->LastSimulationSeconds() * 1000.0,
      m_loop->LastSimulationCpuSeconds() * 1000.0, p.begin * 1000.0, p.physics * 1000.0, m_loop->LastFixedSteps(),
      p.fixed * 1000.0, p.update * 1000.0, p.delayed * 1000.0, p.after * 1000.0, p.late * 1000.0, p.end * 1000.0,
      m_scene->ObjectCount());
}

void App::Loop() {
  using Clock = std::chrono::steady_clock;
  const auto wallStart = Clock::now();
  auto last = wallStart;
  const bool headless = m_engine->Headless();
  const bool timed = headless || m_options.secondsGiven;
  int frame = 0;
  // In the browser RunFrames never returns: the page's animation frames call this lambda, and
  // the locals it uses stay where they are.
  const auto oneFrame = [&](bool shown) {
    if (m_harness->QuitRequested() || m_engine->Window().QuitRequested()) return false;
    if (timed && eng::Time::GameTime() + 1e-9 >= m_options.seconds) return false;
    float dt = float(m_options.frameDt);
    if (!headless && !m_options.frameDtGiven) {
      const auto now = Clock::now();
      // Real time between frames, capped so a stall (a dragged window) is not one huge step.
      dt = std::min(0.1f, float(std::chrono::duration<double>(now - last).count()));
      last = now;
      if (m_engine->Window().IsMinimised()) dt = 0;  // paused while minimised
    }
    m_loop->Frame(dt, shown);
    ++frame;
    m_stats.AddFrame(m_loop->LastSimulationSeconds(), m_loop->LastSimulationCpuSeconds(),
                     m_engine->Render().LastFrameDrawCalls());
    SaveRequestedScreenshot();
    if (m_options.slowFrameMs >= 0 && m_loop->LastSimulationCpuSeconds() * 1000.0 > m_options.slowFrameMs)
      ReportSlowFrame(frame);
    if (!m_options.screenshot.empty() && frame == m_options.frames) {
      if (!m_engine->Render().SaveScreenshot(m_options.screenshot))
        std::fprintf(stderr, "quarrypop: could not write the screenshot %s\n", m_options.screenshot.c_str());
      return false;
    }
    // An undrawn frame has nothing to show (and a software GL's swap costs as much as a draw).
    if (shown && (m_loop->Drawing() || frame == 1)) m_engine->Present();
    if (frame == 1) m_stats.SetFirstFrameSeconds(std::chrono::duration<double>(Clock::now() - kProcessStart).count());
    // (After the first frame's present: start-up time is measured to the main menu on screen.)
    if (m_options.framesGiven && m_options.screenshot.empty() && frame >= m_options.frames) return false;
    return true;
  };
  // With --frames-per-tick only the last frame of each display frame is drawn and presented.
  eng::RunFrames([&] {
    for (int k = 0; k < m_options.framesPerTick; ++k)
      if (!oneFrame(k + 1 == m_options.framesPerTick)) return false;
    return true;
  });
  if (m_options.stats) {
    m_stats.SetPeakObjects(m_scene->PeakObjectCount());
    const double wall = std::chrono::duration<double>(Clock::now() - wallStart).count();
    std::printf("%s\n", m_stats.ToJson(eng::Time::GameTime(), wall).c_str());
    std::fflush(stdout);
  }
}

}  // namespace qp
