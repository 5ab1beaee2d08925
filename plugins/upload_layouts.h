#pragma once

#include "plugin/frame/method_descriptor.h"

// The upload record layouts that several test methods share; a method with a layout of its own sets it
// in its folder.
namespace vamo::plugins {

// conccomp, pastecomp: age, grade and its digits, factor, peak, strength; group strength in PJKYQD.
plugin::UploadRecordLayout compressiveUpload();

// wallflex, wallcomp: as compressiveUpload without SJQDBFB, the peak stripped of its marker.
plugin::UploadRecordLayout brickUpload();

// unconfcomp, aerblock: as compressiveUpload with KYQDPJZ in place of PJKYQD and SJQDBFB, the peak
// stripped; group strength in KYQDPJZ.
plugin::UploadRecordLayout blockUpload();

// firedflex, concflex, firedcomp: the flexural columns, with 否/是 for a break outside the load lines;
// group strength in KWLQDCDZ.
plugin::UploadRecordLayout flexuralUpload();

} // namespace vamo::plugins
