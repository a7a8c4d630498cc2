#pragma once
// One column value on its way from a reader to a writer: a text, or null. It views text
// owned by someone else (a reader's row buffer, a caller's string), so it is cheap to pass
// and must not outlive what it views: a reader's values stay valid until the reader moves
// to the next row or closes.
#include <string>
#include <string_view>

namespace tabuvert {

class TFieldValue {
public:
  constexpr TFieldValue() = default; // null
  constexpr TFieldValue(std::string_view text) : text_(text), null_(false) {}
  constexpr TFieldValue(const char *text) : text_(text), null_(false) {}
  TFieldValue(const std::string &text) : text_(text), null_(false) {}

  static constexpr TFieldValue Null() { return TFieldValue(); }

  constexpr bool IsNull() const { return null_; }
  // The text; empty for null.
  constexpr std::string_view Text() const { return text_; }
  std::string ToString() const { return std::string(text_); }

  friend bool operator==(const TFieldValue &a, const TFieldValue &b) {
    return a.null_ == b.null_ && a.text_ == b.text_;
  }

private:
  std::string_view text_;
  bool null_ = true;
};

} // namespace tabuvert
