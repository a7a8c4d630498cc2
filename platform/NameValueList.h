#pragma once
// An ordered list of text lines, most often "name=value" lines. Names are found
// without regard to case; setting a value to the empty text removes its line.
#include <string>
#include <string_view>
#include <vector>

namespace tabuvert {

class NameValueList {
public:
  NameValueList() = default;
  explicit NameValueList(std::vector<std::string> lines) : lines_(std::move(lines)) {}

  // Lines.
  size_t Count() const { return lines_.size(); }
  bool Empty() const { return lines_.empty(); }
  const std::string &operator[](size_t i) const { return lines_[i]; }
  std::string &operator[](size_t i) { return lines_[i]; }
  const std::vector<std::string> &Lines() const { return lines_; }
  std::vector<std::string> &Lines() { return lines_; }
  void Add(std::string line) { lines_.push_back(std::move(line)); }
  void Insert(size_t i, std::string line) { lines_.insert(lines_.begin() + long(i), std::move(line)); }
  void Delete(size_t i) { lines_.erase(lines_.begin() + long(i)); }
  void Clear() { lines_.clear(); }
  int IndexOf(std::string_view line) const; // case-insensitive; -1 when absent

  // Whole text: lines joined by CR LF (with a final CR LF when not empty, like a text file).
  std::string Text() const;
  void SetText(std::string_view text); // splits at CR LF, LF or CR

  // Name=value access. A line without '=' has itself as name and an empty value.
  static std::string NameOf(std::string_view line);
  static std::string ValueOf(std::string_view line);
  std::string Name(size_t i) const { return NameOf(lines_[i]); }
  std::string ValueFromIndex(size_t i) const { return ValueOf(lines_[i]); }
  int IndexOfName(std::string_view name) const; // first line whose name matches; -1 when absent
  bool HasName(std::string_view name) const { return IndexOfName(name) >= 0; }
  std::string Value(std::string_view name) const;               // empty when absent
  void SetValue(std::string_view name, std::string_view value); // empty value removes the line

  // Typed access with the list conventions: booleans written "-1"/"0",
  // read as "-1"/"0", "True"/"False" or any integer.
  bool BoolValue(std::string_view name, bool def) const;
  void SetBoolValue(std::string_view name, bool value);
  int IntValue(std::string_view name, int def) const;
  void SetIntValue(std::string_view name, int64_t value);

  bool operator==(const NameValueList &o) const { return lines_ == o.lines_; }

private:
  std::vector<std::string> lines_;
};

} // namespace tabuvert
