#include "kit/net/testing/ProgressCountingHttpClient.h"

#include <utility>

namespace kit::testing {

std::unique_ptr<HttpTransfer> ProgressCountingHttpClient::start(HttpRequest request, Handlers handlers) {
  handlers.onProgress = [reports = reports_, onProgress = std::move(handlers.onProgress)] {
    ++*reports;
    if (onProgress) onProgress();
  };
  return inner_.start(std::move(request), std::move(handlers));
}

}  // namespace kit::testing
