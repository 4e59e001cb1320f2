#pragma once

struct heif_decoder_plugin;

namespace quorrel::HevcDecoder {

// A libheif decoder for HEVC pictures (HEIC) through libde265, like libheif's own but with up to
// four worker threads a picture instead of one: libde265 decodes the rows of a picture coded in
// wavefronts or tiles (as encoders write them by default) side by side, for the same pixels and
// about the same processor time. Any chroma format, 8 to 16 bits. Its priority is above that of
// libheif's own decoder.
const heif_decoder_plugin& plugin();

// Registers the plugin with libheif for every context made from then on (call after heif_init).
// Returns false when libheif refused it.
bool install();

} // namespace quorrel::HevcDecoder
