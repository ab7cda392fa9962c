/*
 * Names a libsndfile format code by splitting it into container and encoding with the library's
 * masks and looking each part up in a small table. An MPEG container is named by its layer alone
 * when the layer is known. Otherwise the two names are joined with a space, and a part missing
 * from its table is written as a word followed by its code in hex.
 */
#include "audio/format_name.h"

#include <sndfile.h>

#include <cstdio>

namespace {

struct Name {
  int code;
  const char* text;
};

// Container codes, matched against the TYPEMASK part of the format.
constexpr Name kContainers[] = {
    {SF_FORMAT_WAV, "WAV"},        {SF_FORMAT_WAVEX, "WAV (extensible)"},
    {SF_FORMAT_RF64, "RF64"},      {SF_FORMAT_W64, "Wave64"},
    {SF_FORMAT_AIFF, "AIFF"},      {SF_FORMAT_AU, "AU"},
    {SF_FORMAT_CAF, "CAF"},        {SF_FORMAT_FLAC, "FLAC"},
    {SF_FORMAT_OGG, "Ogg"},        {SF_FORMAT_RAW, "raw"},
    {SF_FORMAT_PAF, "PAF"},        {SF_FORMAT_SVX, "8SVX"},
    {SF_FORMAT_NIST, "NIST"},      {SF_FORMAT_VOC, "VOC"},
    {SF_FORMAT_IRCAM, "IRCAM"},    {SF_FORMAT_MAT4, "MAT4"},
    {SF_FORMAT_MAT5, "MAT5"},      {SF_FORMAT_PVF, "PVF"},
    {SF_FORMAT_XI, "XI"},          {SF_FORMAT_HTK, "HTK"},
    {SF_FORMAT_SDS, "SDS"},        {SF_FORMAT_AVR, "AVR"},
    {SF_FORMAT_SD2, "SD2"},        {SF_FORMAT_WVE, "WVE"},
    {SF_FORMAT_MPC2K, "MPC 2000"}, {SF_FORMAT_MPEG, "MPEG"},
};

// Encoding codes, matched against the SUBMASK part; several codes share one name, such as signed
// and unsigned 8-bit.
constexpr Name kEncodings[] = {
    {SF_FORMAT_PCM_S8, "8-bit"},
    {SF_FORMAT_PCM_U8, "8-bit"},
    {SF_FORMAT_PCM_16, "16-bit"},
    {SF_FORMAT_PCM_24, "24-bit"},
    {SF_FORMAT_PCM_32, "32-bit"},
    {SF_FORMAT_FLOAT, "32-bit float"},
    {SF_FORMAT_DOUBLE, "64-bit float"},
    {SF_FORMAT_ULAW, "u-law"},
    {SF_FORMAT_ALAW, "A-law"},
    {SF_FORMAT_IMA_ADPCM, "IMA ADPCM"},
    {SF_FORMAT_MS_ADPCM, "MS ADPCM"},
    {SF_FORMAT_GSM610, "GSM 6.10"},
    {SF_FORMAT_VOX_ADPCM, "VOX ADPCM"},
    {SF_FORMAT_G721_32, "G.721 ADPCM"},
    {SF_FORMAT_G723_24, "G.723 ADPCM"},
    {SF_FORMAT_G723_40, "G.723 ADPCM"},
    {SF_FORMAT_DWVW_12, "DWVW 12-bit"},
    {SF_FORMAT_DWVW_16, "DWVW 16-bit"},
    {SF_FORMAT_DWVW_24, "DWVW 24-bit"},
    {SF_FORMAT_DWVW_N, "DWVW"},
    {SF_FORMAT_DPCM_8, "8-bit DPCM"},
    {SF_FORMAT_DPCM_16, "16-bit DPCM"},
    {SF_FORMAT_VORBIS, "Vorbis"},
    {SF_FORMAT_ALAC_16, "ALAC 16-bit"},
    {SF_FORMAT_ALAC_20, "ALAC 20-bit"},
    {SF_FORMAT_ALAC_24, "ALAC 24-bit"},
    {SF_FORMAT_ALAC_32, "ALAC 32-bit"},
    {SF_FORMAT_OPUS, "Opus"},
    {SF_FORMAT_NMS_ADPCM_16, "NMS ADPCM"},
    {SF_FORMAT_NMS_ADPCM_24, "NMS ADPCM"},
    {SF_FORMAT_NMS_ADPCM_32, "NMS ADPCM"},
};

// MPEG audio is named by its layer alone, as people call the files.
constexpr Name kMpegLayers[] = {
    {SF_FORMAT_MPEG_LAYER_I, "MP1"},
    {SF_FORMAT_MPEG_LAYER_II, "MP2"},
    {SF_FORMAT_MPEG_LAYER_III, "MP3"},
};

template <std::size_t N>
const char* find(const Name (&table)[N], int code) {
  for (const Name& name : table) {
    if (name.code == code) return name.text;
  }
  return nullptr;
}

std::string hex_code(const char* what, int code) {
  // 32 bytes hold "encoding 0x" and eight hex digits with room to spare.
  char text[32];
  std::snprintf(text, sizeof text, "%s 0x%x", what, static_cast<unsigned>(code));
  return text;
}

}  // namespace

std::string format_name(int sndfileFormat) {
  const int container = sndfileFormat & SF_FORMAT_TYPEMASK;
  const int encoding = sndfileFormat & SF_FORMAT_SUBMASK;
  // An MPEG container whose layer is not in the table falls through to the general "MPEG ..."
  // form.
  if (container == SF_FORMAT_MPEG) {
    if (const char* layer = find(kMpegLayers, encoding)) return layer;
  }
  const char* containerName = find(kContainers, container);
  const char* encodingName = find(kEncodings, encoding);
  // A WAV container with an encoding missing from the table gives "WAV encoding 0x" followed by
  // its code.
  std::string name = containerName != nullptr ? containerName : hex_code("format", container);
  name += ' ';
  name += encodingName != nullptr ? encodingName : hex_code("encoding", encoding);
  return name;
}
