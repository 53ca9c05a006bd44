// A body's type and other yes-or-no properties. A flag is false after a failure.
#pragma once

#include <vector>

#include <vormel/body.h>
#include <vormel/types.h>

namespace mendrix::ToMXApi::Body {

// MX_BODY_type_unspecified after a failure.
int AskType(MX_BODY_t body, MX_BODY_type_t& type);
int SetType(MX_BODY_t body, MX_BODY_type_t type, bool underMark);

int IsType5601(MX_BODY_t body, bool& isSolid);
int IsType5602(MX_BODY_t body, bool& isSheet);
int IsType5605(MX_BODY_t body, bool& isGeneral);
int IsType5608(MX_BODY_t body, bool& isEmpty);
int IsType5601Or5602(MX_BODY_t body, bool& isSolidOrSheet);
// A minimum body does not count.
int IsType5601To5604(MX_BODY_t body, bool& isSolidSheetOrWire);
int IsType5602WithOneRegion(MX_BODY_t body, bool& isOpenSheet);

int AskConfig(MX_BODY_t body, bool& isCompound);
int HasFrames(MX_BODY_t body, bool& hasFrames);
int HasRefInstances(MX_PART_t part, bool& isInstanced);
int CategoriseGeom(MX_BODY_t body, bool& hasMeshGeometry);
int AskCurveNominalState(MX_BODY_t body, bool& nominalCurvesOn);

// What makes a body general: each topology with the reason. A body of another type
// has nothing to report, which is no error.
int HasGeneralFeatures(MX_BODY_t body, bool& hasFeatures);
int IdentifyGeneral(MX_BODY_t body, std::vector<int>& topols, std::vector<MX_GENERAL_t>& reasons);

// A body of one vertex.
int MakeMinimumBody(const MX_VECTOR_t& position, MX_BODY_t& body);

}  // namespace mendrix::ToMXApi::Body
