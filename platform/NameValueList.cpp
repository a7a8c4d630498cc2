/*
 * Holds text lines in order and treats them as name=value pairs on demand, splitting at the first
 * '='. The typed getters and setters convert through StrUtil and share IndexOfName, so the first
 * line with a matching name is the one read, replaced or removed.
 */
#include "platform/NameValueList.h"

#include "platform/StrUtil.h"

namespace tabuvert {

int NameValueList::IndexOf(std::string_view line) const {
  for (size_t i = 0; i < lines_.size(); ++i)
    if (SameText(lines_[i], line)) return int(i);
  return -1;
}

std::string NameValueList::Text() const {
  std::string r;
  for (const auto &l : lines_) {
    r += l;
    r += "\r\n";
  }
  return r;
}

void NameValueList::SetText(std::string_view text) { lines_ = SplitLines(text); }

std::string NameValueList::NameOf(std::string_view line) {
  size_t p = line.find('=');
  return std::string(p == std::string_view::npos ? line : line.substr(0, p));
}

std::string NameValueList::ValueOf(std::string_view line) {
  size_t p = line.find('=');
  return p == std::string_view::npos ? std::string() : std::string(line.substr(p + 1));
}

// Lines without '=' are skipped here, although NameOf gives the whole line as their name. Names
// are not trimmed: "a =1" does not match "a".
int NameValueList::IndexOfName(std::string_view name) const {
  for (size_t i = 0; i < lines_.size(); ++i) {
    const std::string &l = lines_[i];
    size_t p = l.find('=');
    if (p != std::string::npos && SameText(std::string_view(l).substr(0, p), name)) return int(i);
  }
  return -1;
}

std::string NameValueList::Value(std::string_view name) const {
  int i = IndexOfName(name);
  return i < 0 ? std::string() : ValueOf(lines_[size_t(i)]);
}

void NameValueList::SetValue(std::string_view name, std::string_view value) {
  int i = IndexOfName(name);
  // An empty value never produces a "name=" line; for an absent name nothing happens.
  if (value.empty()) {
    if (i >= 0) Delete(size_t(i));
    return;
  }
  std::string line = std::string(name) + "=" + std::string(value);
  // Replacing in place keeps the line's position, while the name takes the spelling of the caller.
  if (i >= 0)
    lines_[size_t(i)] = std::move(line);
  else
    lines_.push_back(std::move(line));
}

bool NameValueList::BoolValue(std::string_view name, bool def) const {
  int i = IndexOfName(name);
  return i < 0 ? def : StrToBoolDef(ValueOf(lines_[size_t(i)]), def);
}

// False is written as "0", which is not empty, so SetValue keeps the line.
void NameValueList::SetBoolValue(std::string_view name, bool value) { SetValue(name, BoolToListStr(value)); }

int NameValueList::IntValue(std::string_view name, int def) const {
  int i = IndexOfName(name);
  return i < 0 ? def : StrToIntDef(ValueOf(lines_[size_t(i)]), def);
}

void NameValueList::SetIntValue(std::string_view name, int64_t value) { SetValue(name, IntToStr(value)); }

} // namespace tabuvert
