// Row spreading over long-lived worker threads, for short operations that run
// often (a display LUT applied on every slider move), where starting threads
// for each call costs more than the work.
#pragma once

#include <cstddef>
#include <functional>

namespace filtrix {

// As ForRows (PixelKinds.h) without progress: body(first row, end row) over
// 0 .. rows - 1 in bands, each row computed by exactly one call, so results
// do not depend on the number of threads. The workers are started once and
// kept; the calling thread takes bands too and returns as soon as every band
// is done, so a worker that is slow to wake on a busy machine never holds it
// up.
// anySize spreads the rows however little work they are (for work that is
// waited for while the workers have nothing else to do); the same result.
void ForRowsPooled(int rows, size_t workPerRow, const std::function<void(int, int)>& body, bool anySize = false);

}  // namespace filtrix
