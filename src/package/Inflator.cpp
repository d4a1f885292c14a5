#include "package/Inflator.h"

#include <zlib.h>

#include <exception>
#include <memory>

#include "foundation/MemoryStream.h"
#include "package/ZStream.h"

namespace orv {

namespace {

constexpr size_t kWindowBytes = 32768;
constexpr size_t kInputBytes = 32768;

// The state the zlib callbacks work on. They must not throw through zlib's C frames, so a failure
// of the destination is kept here and raised once zlib has returned.
struct TInflateBackContext {
  TMemoryStream* source;
  TMemoryStream* destination;
  std::unique_ptr<uint8_t[]> input;
  std::exception_ptr failure;
};

unsigned ReadInput(void* data, z_const unsigned char** buffer) {
  auto& context = *static_cast<TInflateBackContext*>(data);
  *buffer = context.input.get();
  return static_cast<unsigned>(context.source->Read(context.input.get(), kInputBytes));
}

int WriteOutput(void* data, unsigned char* bytes, unsigned count) {
  auto& context = *static_cast<TInflateBackContext*>(data);
  try {
    context.destination->WriteExact(bytes, count);
  } catch (...) {
    context.failure = std::current_exception();
    return 1;  // non-zero stops the decoder
  }
  return 0;
}

struct TInflateBackState {
  ~TInflateBackState() {
    if (initialized) inflateBackEnd(&stream);
  }
  z_stream stream{};
  bool initialized = false;
};

}  // namespace

void TInflator::InflateAll(TMemoryStream& source, TMemoryStream& destination) {
  auto window = std::make_unique<uint8_t[]>(kWindowBytes);
  TInflateBackContext context{&source, &destination, std::make_unique<uint8_t[]>(kInputBytes), {}};
  TInflateBackState state;
  int result = inflateBackInit(&state.stream, 15, window.get());
  if (result != Z_OK) throw EZDecompressionError(ZLibErrorText(result));
  state.initialized = true;
  state.stream.next_in = nullptr;
  state.stream.avail_in = 0;
  result = inflateBack(&state.stream, ReadInput, &context, WriteOutput, &context);
  if (context.failure) std::rethrow_exception(context.failure);
  // Z_BUF_ERROR here means the input ran out before the end of the data.
  if (result != Z_STREAM_END) throw EZDecompressionError(ZLibErrorText(result));
}

}  // namespace orv
