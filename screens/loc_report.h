// What the player's language lacks, told once: a key with no text in the device language (the
// English text is shown instead) and a text too long for its box even at the floor size (drawn
// cut, with an ellipsis). One tagged log line each, naming the language and the key; the scene
// assembly installs the text reporter, the localization components report missing keys.
#pragma once
#include <string>

namespace qp {

void ReportMissingTranslation(const std::string& key);
// Makes eng::UIText tell the log about cut texts.
void InstallTextOverflowReport();

}  // namespace qp
