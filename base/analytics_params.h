// Event parameters of the analytics facades: an insertion-ordered list of name/value pairs whose
// values keep their type (int, float, bool, string). Built by the facades from their arguments,
// held back and delivered unchanged in order; the harness trace writes them as a JSON object.
#pragma once
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

namespace qp {

using ParamValue = std::variant<int, float, bool, std::string>;

class Params {
 public:
  using Entry = std::pair<std::string, ParamValue>;

  Params() = default;
  Params(std::initializer_list<Entry> entries) : m_entries(entries) {}

  // Appends in call order; a repeated name is kept as a second entry, like the argument list.
  Params& Add(std::string name, ParamValue value) {
    m_entries.emplace_back(std::move(name), std::move(value));
    return *this;
  }
  Params& Add(std::string name, const char* value) { return Add(std::move(name), ParamValue(std::string(value))); }
  Params& Add(std::string name, double value) { return Add(std::move(name), ParamValue(float(value))); }

  const ParamValue* Find(std::string_view name) const;
  bool Empty() const { return m_entries.empty(); }
  size_t Size() const { return m_entries.size(); }
  const Entry& operator[](size_t i) const { return m_entries[i]; }
  auto begin() const { return m_entries.begin(); }
  auto end() const { return m_entries.end(); }
  bool operator==(const Params&) const = default;

 private:
  std::vector<Entry> m_entries;
};

// Name/text pairs, in order: what the attribution service takes and `ToStrStr` makes.
using StrParams = std::vector<std::pair<std::string, std::string>>;

// The text form of a value as the delivery rules read it: booleans "True"/"False", integers in
// decimal, floats in their shortest round-trip decimal form without a trailing ".0" (3.0 -> "3").
std::string ParamText(const ParamValue& value);

// A JSON object of the parameters in order: int -> integer, float -> number with its shortest
// decimal form, bool -> true/false, string -> string.
nlohmann::ordered_json ParamsToJson(const Params& params);

// Boxes one argument of a facade's pair forms. Other arithmetic types (long, unsigned, size_t)
// are ambiguous on purpose: convert them where the event is sent.
inline ParamValue ToParamValue(int v) { return v; }
inline ParamValue ToParamValue(float v) { return v; }
inline ParamValue ToParamValue(double v) { return float(v); }
inline ParamValue ToParamValue(bool v) { return v; }
inline ParamValue ToParamValue(const char* v) { return std::string(v); }
inline ParamValue ToParamValue(std::string v) { return v; }
inline ParamValue ToParamValue(std::string_view v) { return std::string(v); }

// (name1, value1, name2, value2, ...) in argument order.
inline void AddPairs(Params&) {}
template <class V, class... Rest>
void AddPairs(Params& params, std::string name, V&& value, Rest&&... rest) {
  params.Add(std::move(name), ToParamValue(std::forward<V>(value)));
  AddPairs(params, std::forward<Rest>(rest)...);
}
template <class... Args>
Params MakeParams(Args&&... pairs) {
  static_assert(sizeof...(Args) % 2 == 0, "parameters come in name/value pairs");
  Params params;
  AddPairs(params, std::forward<Args>(pairs)...);
  return params;
}

// The facades' pair forms take one to five name/value pairs.
template <class... Args>
concept ParamPairs = sizeof...(Args) >= 2 && sizeof...(Args) <= 10 && sizeof...(Args) % 2 == 0;

}  // namespace qp
