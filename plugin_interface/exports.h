#pragma once

// The C interface between the host and the test-method plug-ins, declared once for both sides: the
// plug-ins define these functions, the host calls them through pointers of exactly these types
// (decltype), so a change on one side fails to compile on the other. Texts are zero-terminated UTF-16
// owned by the caller (copied before use); no exception leaves an export (they are noexcept, and decltype
// carries it to the host's pointers): errors are shown in the error dialog and the export returns 0 (or
// nothing).

#include <cstdint>

#if defined(_WIN32)
#define VAMO_C_EXPORT __declspec(dllexport)
#else
#define VAMO_C_EXPORT __attribute__((visibility("default")))
#endif

extern "C" {

// The host program's export, looked up by the plug-in in the running program: the plug-in hands over
// the strength divisor whenever it recomputes it. Returns an empty text.
VAMO_C_EXPORT const char16_t* fget_s(const float* divisor) noexcept;

// Every plug-in exports the functions below.

// Shows the panel in `parent` (the QWidget* of the host's panel area); a second call reuses it.
VAMO_C_EXPORT void ModalShow(void* parent) noexcept;
// Closes the group record file, saves the panel choices and frees the panel.
VAMO_C_EXPORT void Modalclose() noexcept;
// A fetched test number: xmid, grou_table, synum, keynum, curorder, testcount, guige, specgl, area,
// size1, size2, size3, shch_flag, hjwd, sy_sb. Returns 1.
VAMO_C_EXPORT std::int32_t set_sh_param(const char16_t* xmid, const char16_t* grou_table,
                                        const char16_t* synum, const char16_t* keynum,
                                        const char16_t* curorder, const char16_t* testcount,
                                        const char16_t* guige, const char16_t* specgl, const char16_t* area,
                                        const char16_t* size1, const char16_t* size2, const char16_t* size3,
                                        const char16_t* shch_flag, const char16_t* hjwd,
                                        const char16_t* sy_sb) noexcept;
// The load speed target in kN/s.
VAMO_C_EXPORT float dll_test_getsp(std::int32_t unused) noexcept;
// A specimen is to be loaded: the load speed target, or 0 when the run must not start.
VAMO_C_EXPORT float dll_test_start(std::int32_t unused, const char16_t* tester) noexcept;
// The operator stopped the run.
VAMO_C_EXPORT void dll_test_stop(std::int32_t unused) noexcept;

// Optional: only a method whose folder adds them (cmodulus): the high and the low fixed load in kN.
VAMO_C_EXPORT float dll_test_getgd(std::int32_t unused) noexcept;
VAMO_C_EXPORT float dll_test_getdd(std::int32_t unused) noexcept;

// A specimen is finished: upload flag, peak force (kN), test time, lower yield,
// gauge length, the curve database's file in the db folder and its table. Returns the delay in seconds
// before the next specimen of a continuous test, or 0.
VAMO_C_EXPORT std::int32_t dll_test_endone(std::int32_t uploadFlag, float peakForce, float testTime,
                                           float lowerYield, float gaugeLength, const char16_t* curveFile,
                                           const char16_t* curveTable) noexcept;
// Whether the last dll_test_endone stored its specimen in the group record file: 1 or 0. A host treats a
// plug-in without this export as one whose answered dll_test_endone stored the specimen.
VAMO_C_EXPORT std::int32_t dll_test_stored(std::int32_t unused) noexcept;
// The operator ends the group early: the group is evaluated over the specimens tested so far.
VAMO_C_EXPORT void dll_test_endall(std::int32_t uploadFlag) noexcept;

// Optional (a host treats a plug-in without them as one whose panel comes back fresh and which cannot
// tell where a specimen stands):
// Puts the panel's fields back as the host read them before it unloaded the plug-in, or as they stood
// for a specimen that is brought back into its group: `count` pairs of a field's object name and its
// text ("Edit_bh", "20261213-007"). Fields the panel does not have are skipped; afterwards the fields are
// unlocked and every derived value is computed again as when the panel is shown. Returns 1, 0 on error.
VAMO_C_EXPORT std::int32_t dll_test_restore(std::int32_t count, const char16_t* const* names,
                                            const char16_t* const* texts) noexcept;
// Where a finished specimen whose curve lies in the curve database (`curveFile` in the db folder, table
// `curveTable`, as for dll_test_endone) stands in the group the panel shows: 0 the group has room for
// it or does not exist yet, 1 the group already holds a specimen with exactly this curve, 2 the group is
// complete without it; -1 when it cannot tell (the error has been shown).
VAMO_C_EXPORT std::int32_t dll_test_placement(const char16_t* curveFile, const char16_t* curveTable) noexcept;
}
