// MediaHighway decoder under libFuzzer: the input after its first byte is cut into deliveries (see UFuzzSplit.h),
// and every delivery goes to both entry points, titles and summaries, as two capture filters would get them.
#include "UEpgStore.h"
#include "UFuzzSplit.h"
#include "UFuzzStore.h"
#include "UGetMHWEPG.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size < 1) return 0;
    TEpgStore& store = FuzzStore();
    TMHWDecoder decoder(store);
    TFuzzSplit split(data[0]);
    for (std::size_t at = 1; at < size;) {
        const std::size_t count = std::min(split.Next(), size - at);
        decoder.OnTitleData(data + at, static_cast<std::int32_t>(count));
        decoder.OnSummaryData(data + at, static_cast<std::int32_t>(count));
        at += count;
    }
    return 0;
}
