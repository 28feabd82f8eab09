// The fonts the page fetches before the game starts: the package carries the fonts every
// player needs (Latin, Cyrillic, Greek, symbols); the fonts of the other scripts are files of
// their own beside the page, and a player downloads only those of the scripts their language
// uses (content/fonts-on-demand.json, written by web/stage_content.py). Called by the page's
// entry point, which hands over how to run the game once the fonts are in place.
#pragma once

namespace qp::web {

using GameMain = int (*)(int argc, char** argv);

// Fetches the fonts the device language needs (from navigator.language, or --lang in argv) into
// the content folder, leaves out of the font list the entries whose files the page does not
// have, then runs game(argc, argv). Runs it at once when nothing needs fetching; else returns,
// keeping the runtime alive, and runs it when every fetch has ended, fonts that failed left out.
int RunWithFonts(int argc, char** argv, GameMain game);

}  // namespace qp::web
