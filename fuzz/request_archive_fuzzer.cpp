// Archived requests of the retry queue: any file either decodes to no request
// or to one whose archive decodes to the same archive again.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string_view>

#include "core/net/PXGenericRequest.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  std::unique_ptr<PXGenericRequest> request = PXGenericRequest::unarchive(text);
  if (!request) return 0;
  const std::string archived = request->archive();
  std::unique_ptr<PXGenericRequest> again = PXGenericRequest::unarchive(archived);
  if (!again || again->archive() != archived) std::abort();
  return 0;
}
