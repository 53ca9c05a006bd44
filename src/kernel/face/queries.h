// Single facts about a face: its body, surface, shells and size. Outputs are reset first unless a
// function says otherwise. A face without a surface answers surface 0 with MX_ERROR_none.
#pragma once

#include <array>
#include <vector>

#include <vormel/types.h>

namespace mendrix::ToMXApi::Face {

int IsFace(MX_ENTITY_t tag, bool& isFace);
int AskBody(MX_FACE_t face, MX_BODY_t& body);

// The orientation is true when the normals of face and surface agree.
int AskSurf(MX_FACE_t face, MX_SURF_t& surf);
int AskOrientedSurf(MX_FACE_t face, MX_SURF_t& surf, bool& orientation);
int AskOrientedSurfBool(MX_FACE_t face, MX_SURF_t& surf, bool& orientation);
int AskOrientation(MX_FACE_t face, bool& orientation);
// True after a failure.
int AskOrientationOrTrue(MX_FACE_t face, bool& orientation);

// A face without a surface fails the class query.
int AskSurfAndClass(MX_FACE_t face, MX_SURF_t& surf, MX_CLASS_t& surfClass);
int AskSurfClass(MX_FACE_t face, MX_CLASS_t& surfClass);
// These two give MX_ERROR_missing_geometry for a face without a surface.
int HasElementarySurf(MX_FACE_t face, bool& elementary);
int HasSurfClass100001(MX_FACE_t face, bool& isMesh);

int IsPeriodic(MX_FACE_t face, bool& inU, bool& inV);
// An edge whose curve cannot be asked counts as having none.
int HasEdgeWithoutCurve(MX_FACE_t face, bool& has);

// Behind the face, then in front of it; both may be the same.
int AskShells(MX_FACE_t face, std::array<MX_SHELL_t, 2>& shells);
int AskShellsRegions(MX_FACE_t face, std::array<MX_REGION_t, 2>& regions);
// Each shell once.
int AskShellsVector(MX_FACE_t face, std::vector<int>& shells);
// The face's shell in the body's outer void, or 0.
int AskShellInFirstRegion(MX_FACE_t face, MX_SHELL_t& shell);

}  // namespace mendrix::ToMXApi::Face
