// The records' layouts are part of the exports' interface: sizes and field
// offsets are fixed here at compile time.
#include <cstddef>

#include "tarvik.h"

// The reserved field counts towards the size: without it the record would shrink to 16 bytes and
// every later element of an array would be read from the wrong place.
static_assert(sizeof(CandidatePair) == 20);
static_assert(offsetof(CandidatePair, cadX) == 0);
static_assert(offsetof(CandidatePair, cadY) == 4);
static_assert(offsetof(CandidatePair, imgX) == 8);
static_assert(offsetof(CandidatePair, imgY) == 12);
static_assert(offsetof(CandidatePair, reserved) == 16);

// Reports in an array lie 28 bytes apart, so report 2 has its code at byte 56 and its score at
// byte 60.
static_assert(sizeof(FlawReport) == 28);
static_assert(offsetof(FlawReport, code) == 0);
static_assert(offsetof(FlawReport, score) == 4);
static_assert(offsetof(FlawReport, cadX) == 8);
static_assert(offsetof(FlawReport, cadY) == 12);
static_assert(offsetof(FlawReport, imgX) == 16);
static_assert(offsetof(FlawReport, imgY) == 20);
static_assert(offsetof(FlawReport, extra) == 24);

static_assert(sizeof(HoleRecord) == 16);
static_assert(offsetof(HoleRecord, kind) == 0);
static_assert(offsetof(HoleRecord, x) == 4);
static_assert(offsetof(HoleRecord, y) == 8);
static_assert(offsetof(HoleRecord, r) == 12);

static_assert(sizeof(SuspectRecord) == 24);
static_assert(offsetof(SuspectRecord, cadX) == 0);
static_assert(offsetof(SuspectRecord, cadY) == 4);
static_assert(offsetof(SuspectRecord, imgX) == 8);
static_assert(offsetof(SuspectRecord, imgY) == 12);
static_assert(offsetof(SuspectRecord, score) == 16);
static_assert(offsetof(SuspectRecord, reserved) == 20);

static_assert(sizeof(TileOffset) == 8);
static_assert(offsetof(TileOffset, dx) == 0);
static_assert(offsetof(TileOffset, dy) == 4);
// 200 bytes hold exactly 25 offsets of 8 bytes, starting at the first byte.
static_assert(sizeof(TileOffsetGrid) == 200);
static_assert(offsetof(TileOffsetGrid, tiles) == 0);
// Sizes such as 20 and 28 are possible only because the alignment is 4; an alignment of 8 would
// round them up to 24 and 32.
static_assert(alignof(CandidatePair) == 4 && alignof(FlawReport) == 4 &&
              alignof(HoleRecord) == 4 && alignof(SuspectRecord) == 4 &&
              alignof(TileOffsetGrid) == 4);
