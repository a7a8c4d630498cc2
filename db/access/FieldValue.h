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
  // Binary data handed out as upper-case hexadecimal text, two digits per byte; a writer
  // of a binary column decodes it back to the bytes.
  static constexpr TFieldValue HexBytes(std::string_view hex) {
    TFieldValue v(hex);
    v.hex_ = true;
    return v;
  }

  constexpr bool IsNull() const { return null_; }
  // The text; empty for null.
  constexpr std::string_view Text() const { return text_; }
  constexpr bool IsHexBytes() const { return hex_; }
  std::string ToString() const { return std::string(text_); }

  friend bool operator==(const TFieldValue &a, const TFieldValue &b) {
    return a.null_ == b.null_ && a.text_ == b.text_;
  }

private:
  std::string_view text_;
  bool null_ = true;
  bool hex_ = false;
};

} // namespace tabuvert
