/*
 * Runs single blocking GET and multipart POST requests through libcurl. Both entry points make
 * sure the library is initialised, create a handle of their own and pass it to Perform, which sets
 * the common options, collects the body and turns transport errors and non-2xx answers into Error.
 */
#include "gui/main/HttpClient.h"

#include <curl/curl.h>

#include <memory>
#include <mutex>

#include "platform/Error.h"

namespace tabuvert {

namespace {

void GlobalInit() {
  // The global setup must come before the first handle and run once, even when two threads start
  // requests together.
  static std::once_flag once;
  std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

struct EasyDeleter {
  void operator()(CURL *c) const { curl_easy_cleanup(c); }
};
struct MimeDeleter {
  void operator()(curl_mime *m) const { curl_mime_free(m); }
};

size_t Collect(char *data, size_t size, size_t count, void *user) {
  // The size is tested before appending, so the text can pass 1 MiB by part of one chunk. The full
  // count is returned even when data is dropped, since libcurl treats a smaller number as a write
  // error and aborts the transfer.
  auto *out = static_cast<std::string *>(user);
  // Answers are short texts; a runaway answer is cut, not buffered without end.
  if (out->size() < 1024 * 1024) out->append(data, size * count);
  return size * count;
}

std::string Perform(CURL *c, const std::string &url, long timeoutSeconds) {
  // The handle keeps pointers to body and error, so it must not run another transfer after this
  // function returns.
  std::string body;
  char error[CURL_ERROR_SIZE] = {};
  curl_easy_setopt(c, CURLOPT_URL, url.c_str());
  curl_easy_setopt(c, CURLOPT_WRITEFUNCTION, &Collect);
  curl_easy_setopt(c, CURLOPT_WRITEDATA, &body);
  curl_easy_setopt(c, CURLOPT_ERRORBUFFER, error);
  curl_easy_setopt(c, CURLOPT_CONNECTTIMEOUT, timeoutSeconds);
  // The whole transfer gets three times the connect limit: 10 gives 10 seconds to connect and 30
  // in all.
  curl_easy_setopt(c, CURLOPT_TIMEOUT, timeoutSeconds * 3);
  // Keeps libcurl from using signals for timeouts, which matters in a program with several
  // threads.
  curl_easy_setopt(c, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(c, CURLOPT_FOLLOWLOCATION, 1L);
  curl_easy_setopt(c, CURLOPT_MAXREDIRS, 5L);
  curl_easy_setopt(c, CURLOPT_PROTOCOLS_STR, "http,https");
  // A redirect is held to the same two schemes, so an answer can't lead the request to a local
  // file.
  curl_easy_setopt(c, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
  curl_easy_setopt(c, CURLOPT_USERAGENT, "Tabuvert/" TABUVERT_VERSION);
  CURLcode rc = curl_easy_perform(c);
  if (rc != CURLE_OK)
    throw Error("Can not reach " + url + ": " + (error[0] ? std::string(error) : curl_easy_strerror(rc)),
                ErrorKind::Connect);
  long status = 0;
  curl_easy_getinfo(c, CURLINFO_RESPONSE_CODE, &status);
  if (status < 200 || status >= 300)
    throw Error(url + " answered with HTTP status " + std::to_string(status), ErrorKind::Connect);
  return body;
}

} // namespace

std::string HttpGet(const std::string &url, long timeoutSeconds) {
  GlobalInit();
  std::unique_ptr<CURL, EasyDeleter> c(curl_easy_init());
  if (!c) throw Error("Can not start an HTTP request");
  return Perform(c.get(), url, timeoutSeconds);
}

std::string HttpPostForm(const std::string &url, const std::vector<THttpField> &fields, long timeoutSeconds) {
  GlobalInit();
  std::unique_ptr<CURL, EasyDeleter> c(curl_easy_init());
  if (!c) throw Error("Can not start an HTTP request");
  // Declared after the handle, so it is freed before it, and it stays alive through Perform, which
  // reads the parts while sending.
  std::unique_ptr<curl_mime, MimeDeleter> mime(curl_mime_init(c.get()));
  for (const THttpField &f : fields) {
    curl_mimepart *part = curl_mime_addpart(mime.get());
    curl_mime_name(part, f.name.c_str());
    if (f.isFile) {
      if (curl_mime_filedata(part, f.value.c_str()) != CURLE_OK) throw Error("Can not read " + f.value);
      if (!f.mimeType.empty()) curl_mime_type(part, f.mimeType.c_str());
    } else {
      // The explicit length keeps text with embedded zero bytes whole.
      curl_mime_data(part, f.value.data(), f.value.size());
      curl_mime_type(part, "text/plain; charset=UTF-8");
      curl_mime_encoder(part, "8bit");
    }
  }
  curl_easy_setopt(c.get(), CURLOPT_MIMEPOST, mime.get());
  return Perform(c.get(), url, timeoutSeconds);
}

std::string CurlVersion() { return curl_version_info(CURLVERSION_NOW)->version; }

} // namespace tabuvert
