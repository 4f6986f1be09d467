#pragma once
// The data-source-manager entry over SANE: the sources are the SANE devices,
// the capabilities their options, the transfers sane_start / sane_read.
//
//   open manager        sane_init (close: sane_exit)
//   source list         sane_get_devices (identity: name, vendor, model)
//   user select         OnUserSelect (the GUI's picker); without one the
//                       named or else the first device
//   open source         sane_open (close: sane_cancel, sane_close)
//   ICAP_XRESOLUTION    option "resolution"
//   ICAP_PIXELTYPE      option "mode": Lineart (or Gray at depth 1), Gray, Color
//   ICAP_BITDEPTH       option "depth"
//   enable source       sane_start, then the source's transfer-ready event
//   image information   sane_get_parameters (unknown line count: -1)
//   memory transfer     sane_read of whole rows into the application's strips
//   native transfer     the whole frame as a bottom-up DIB with 4-byte rows
//                       (8-bit grey with a grey table, 16-bit grey, 1-bit with
//                       a black/white table, 24-bit BGR, 48-bit with samples
//                       in R, G, B order)
//   pending transfers   0 after each frame
//   end / reset         sane_cancel
//
// SANE's lineart has 1 for black; the protocol's black and white images have
// 1 for white, so 1-bit rows are inverted on the way.

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "capture/DsmEntry.h"

class CSaneDsm : public IDsmEntry {
public:
    CSaneDsm();
    ~CSaneDsm() override;
    CSaneDsm(const CSaneDsm&) = delete;
    CSaneDsm& operator=(const CSaneDsm&) = delete;

    std::uint16_t Entry(TW_IDENTITY* origin, TW_IDENTITY* dest, std::uint32_t group, std::uint16_t dataType,
                        std::uint16_t message, void* data) override;
    void FreeHandle(void* handle) override;

    // The user's choice among the sources: true with the chosen index,
    // false when cancelled.
    std::function<bool(const std::vector<TW_IDENTITY>& sources, std::size_t& chosen)> OnUserSelect;

private:
    struct sImpl;
    std::unique_ptr<sImpl> Impl;
};
