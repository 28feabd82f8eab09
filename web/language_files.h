// The files of the player's language the page fetches before the game starts: the package
// carries what every player needs (the Latin, Cyrillic and Greek fonts, the English texts every
// key falls back to); the fonts of the other scripts and the other translations are files of
// their own beside the page, and a player downloads only those their language needs
// (content/language-files.json, written by web/stage_content.py). Called by the page's entry
// point, which hands over how to run the game once the files are in place.
#pragma once

namespace qp::web {

using GameMain = int (*)(int argc, char** argv);

// Fetches the files the device language needs (from navigator.language, or --lang in argv) into
// the content folder, leaves out of the font list the entries whose files the page does not
// have, then runs game(argc, argv). Runs it at once when nothing needs fetching; else returns,
// keeping the runtime alive, and runs it when every fetch has ended, files that failed left
// out (a missing translation leaves the game's texts English).
int RunWithLanguageFiles(int argc, char** argv, GameMain game);

}  // namespace qp::web
