/*
 * Feeds a byte stream to a decoder, counts the bytes since its last picture and cuts the stream
 * back when the count reaches _max. push() switches between feeding and searching for a start
 * code; the mode and the run of zeros outlive the call, so a search can span several pushes.
 */
#include "net/link/h264_stream_guard.h"

#include <algorithm>

#include "platform/os/log.h"

namespace vxr {

void H264StreamGuard::push(const std::uint8_t* data, std::size_t size, const FeedFn& feed, const ResetFn& reset) {
    static const std::uint8_t START[] = {0, 0, 1};
    while (size > 0) {
        if (_dropping) {
            // Look for 00 00 01; what came before it is gone.
            std::size_t i = 0;
            bool found = false;
            for (; i < size; ++i) {
                const std::uint8_t b = data[i];
                if (b == 1 && _zeros >= 2) {
                    found = true;
                    break;
                }
                _zeros = b == 0 ? _zeros + 1 : 0;
            }
            if (!found) {
                _dropped_bytes += size;
                return;
            }
            _dropped_bytes += i + 1 >= 3 ? i + 1 - 3 : 0;
            _dropping = false;
            _zeros = 0;
            _since_picture = sizeof START;
            // The start code is fed from START because the search has passed over it, and its
            // zeros may have come in an earlier push.
            if (feed(START, sizeof START) > 0) _since_picture = 0;
            data += i + 1;
            size -= i + 1;
            continue;
        }
        const std::size_t room = _max > _since_picture ? _max - _since_picture : 0;
        // Cuts the block at the limit: with _max 100 and 90 pending, a push of 50 feeds 10, and if
        // no picture comes the other 40 are searched. At least one byte goes each time, so the
        // loop always advances.
        const std::size_t n = std::min(size, std::max<std::size_t>(room, 1));
        if (feed(data, n) > 0) {
            _since_picture = 0;
        } else {
            _since_picture += n;
        }
        data += n;
        size -= n;
        if (_since_picture >= _max) {
            // The decoder lets go of what it held now, not when a start code comes.
            reset();
            _dropping = true;
            _zeros = 0;
            ++_drops;
            if (_drops == 1 || _drops % 100 == 0)
                log_line("link", "%s: %zu bytes without a picture, dropped to the next start code (%ld so far)",
                         _what, _since_picture, _drops);
            _since_picture = 0;
        }
    }
}

}  // namespace vxr
