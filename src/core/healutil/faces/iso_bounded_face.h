// Giving a face without loops the boundary of its surface.
#pragma once

#include <vormel/types.h>

namespace mendrix {

// On a surface periodic in one direction, imprints the closed parameter lines at both ends of the
// other, keeps the band between them in `kept` and deletes the end pieces from the sheet. On a
// surface periodic in neither, imprints the four boundary lines and answers false. Makes no mark:
// a false result may leave the imprints, for the caller's mark to undo.
bool SplitFaceAlongIsoCurves(MX_FACE_t face, MX_FACE_t& kept, int behaviour);

}  // namespace mendrix
