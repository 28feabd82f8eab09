// Puts the consent flow into the scene: its own canvas above the screens (the terms popup and
// the in-game consent form must cover even the loading cover), the popup template, the consent
// form's screen, the information screen over the main menu, the in-game consent form
// service answering as the settings (and the harness's --cmp) say, and the manager set up and
// wired into UIProc's start-up; also the first launch's quality check. The scene assembly
// calls AssembleConsent before the screens are activated; App calls ReleaseConsent at the end.
#pragma once
#include <string>

#include "app/assembly/scene_assembly.h"
#include "app/assembly/screens_assembly.h"

namespace qp {

class GDPRWindowController;
class ConsentFormScreen;
class wndInfo;

// False with the reason when the consent settings asset is missing (a broken build).
bool AssembleConsent(SceneContext& ctx, Screens& screens, std::string& error);
// The harness's connectivity from now on (the script's "network" action).
void SetConsentNetwork(bool connected);
// The manager, the consent form service and the probe's HTTP client go.
void ReleaseConsent();

// The layouts (used by AssembleConsent; open for tests and tools).
eng::Object* BuildGdprPopupTemplate(eng::Scene& scene);
ConsentFormScreen* BuildConsentFormScreen(eng::Object* layer);
wndInfo* BuildInfoScreen(eng::Object* layer);

}  // namespace qp
