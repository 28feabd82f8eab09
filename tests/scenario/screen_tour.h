// The walk through the screens that the contact sheets and the layout tests take
// (tools/screen_tour.json): each flow's store preset, options and actions, and the moments of
// it to look at. Read once per test from the source tree; a malformed file throws there.
#pragma once
#include <fstream>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

namespace qptest {

// One moment of a run to look at: what must be on show then ("screen:name" of some widget, a
// regex), and what it is.
struct TourLook {
  double at;
  std::string shown;
  std::string what;
};

struct TourFlow {
  std::string name;
  std::string preset;  // store values, JSON; empty: a first launch
  std::vector<std::string> args;
  std::string script;  // the actions, one JSON line each; a test adds what it does at the looks
  std::vector<TourLook> looks;
};

inline std::vector<TourFlow> ScreenTour() {
  std::ifstream in(std::string(QP_SOURCE_DIR) + "/tools/screen_tour.json");
  const auto doc = nlohmann::json::parse(in);
  std::vector<TourFlow> flows;
  for (const auto& f : doc.at("flows")) {
    TourFlow flow{f.at("name"),
                  f.contains("preset") ? f["preset"].dump() : "",
                  f.value("args", std::vector<std::string>{}),
                  "",
                  {}};
    for (const auto& a : f.at("actions")) flow.script += a.dump() + "\n";
    for (const auto& l : f.at("looks")) flow.looks.push_back({l.at("at"), l.at("shown"), l.at("what")});
    flows.push_back(std::move(flow));
  }
  return flows;
}

}  // namespace qptest
