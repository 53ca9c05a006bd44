// A part written out in full, in the format that docs/standin.md describes.
#pragma once

#include "topology/handles.h"
#include "topology/transmit/writer.h"

namespace standin {

// Entities go by their place in the output, so a copy of the body is written byte for byte alike.
void WritePart(Body body, Writer& out);

// Starts a record with the word for the geometry's class and the numbers that define it. What it is
// built on is left to the caller.
void WriteGeometryValue(Tag geometry, Writer& out);

}  // namespace standin
