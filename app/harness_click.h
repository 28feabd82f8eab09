// The harness's click: finds the button bound to a "Class.handler" name (and argument) that is
// shown and clickable, and taps it as a finger would, only when nothing covers its centre. The
// app gives it to the harness's click action; the built-in player taps the screens with it.
#pragma once
#include <nlohmann/json.hpp>
#include <optional>
#include <string>

namespace qp {

// Presses the button bound to `target` ("WndGameOver.onClickContinueCancel") with the given
// argument (int or bool, matched as its text) when it is shown and clickable and nothing covers
// its centre (a full-screen ad, a popup).
bool ClickByHandler(const std::string& target, const std::optional<nlohmann::json>& arg);

}  // namespace qp
