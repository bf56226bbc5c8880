#pragma once
// The JSON value model, reader, writer and text files in one include.
#include "json/TextFile.h"
#include "json/Value.h"
