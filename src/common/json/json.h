#pragma once
// The strict JSON codec in one include: readers (reader.h), writers
// (writer.h), type codecs (codec.h), record field tables (record.h) and
// enumeration tables (enumeration.h).

#include "common/json/codec.h"
#include "common/json/enumeration.h"
#include "common/json/messages.h"
#include "common/json/number_format.h"
#include "common/json/reader.h"
#include "common/json/record.h"
#include "common/json/writer.h"
