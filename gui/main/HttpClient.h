#pragma once
// Small HTTP requests of the window face (update check, error report), through libcurl.
// Both raise Error with a message that names the address and the reason.
#include <string>
#include <vector>

namespace tabuvert {

struct THttpField {
  std::string name;
  std::string value; // text, or the file path for a file part
  bool isFile = false;
  std::string mimeType; // for a file part

  static THttpField Text(std::string name, std::string value) { return {std::move(name), std::move(value), false, {}}; }
  static THttpField File(std::string name, std::string path, std::string mimeType) {
    return {std::move(name), std::move(path), true, std::move(mimeType)};
  }
};

// GET; the body of a 2xx answer.
std::string HttpGet(const std::string &url, long timeoutSeconds);
// multipart/form-data POST; the body of a 2xx answer.
std::string HttpPostForm(const std::string &url, const std::vector<THttpField> &fields, long timeoutSeconds);
// libcurl's version text.
std::string CurlVersion();

} // namespace tabuvert
