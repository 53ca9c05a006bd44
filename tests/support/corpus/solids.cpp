/*
 * Finds the model files, reads their solids and measures them. The reader keeps each solid twice,
 * scaled and as read. Area and volume are integrated on the scaled shape, then converted to
 * metres.
 */
#include "support/corpus/solids.h"

#include <algorithm>
#include <filesystem>
#include <stdexcept>

#include <BRepBuilderAPI_Transform.hxx>
#include <BRepGProp.hxx>
#include <BRepTools.hxx>
#include <BRep_Builder.hxx>
#include <GProp_GProps.hxx>
#include <TopExp_Explorer.hxx>

#include "support/corpus/convert_geometry.h"

namespace support {
namespace {

// The relative error asked of Open CASCADE's adaptive integration.
constexpr double kReferenceAccuracy = 1e-7;

}  // namespace

std::vector<std::string> DefaultCorpusFiles() {
  std::vector<std::string> files;
  std::error_code absent;
  // With an error code passed, a folder that cannot be opened gives an empty range instead of an
  // exception.
  for (const auto& entry : std::filesystem::directory_iterator(CORPUS_FOLDER, absent)) {
    if (entry.path().extension() == ".brep") files.push_back(entry.path());
  }
  // Directory order is unspecified; sorting keeps the solids in a repeatable order.
  std::ranges::sort(files);
  return files;
}

std::vector<CorpusSolid> ReadSolids(const std::vector<std::string>& files, double scale) {
  gp_Trsf scaling;
  scaling.SetScale(gp::Origin(), scale);
  std::vector<CorpusSolid> solids;
  for (const std::string& file : files) {
    TopoDS_Shape shape;
    if (!BRepTools::Read(shape, file.c_str(), BRep_Builder())) {
      throw std::runtime_error("cannot read " + file);
    }
    // Restarts for each file, so files with equal stems give equal names.
    int number = 0;
    for (TopExp_Explorer solid(shape, TopAbs_SOLID); solid.More(); solid.Next()) {
      // At scale 1 the transform is skipped, and both shapes share the file's geometry.
      const TopoDS_Shape scaled =
          scale == 1 ? solid.Current() : BRepBuilderAPI_Transform(solid.Current(), scaling).Shape();
      solids.push_back(
          {std::filesystem::path(file).stem().string() + "/" + std::to_string(++number),
           std::make_shared<TopoDS_Shape>(scaled),
           std::make_shared<TopoDS_Shape>(solid.Current())});
    }
  }
  return solids;
}

double ReferenceArea(const CorpusSolid& solid) {
  GProp_GProps properties;
  BRepGProp::SurfaceProperties(*solid.shape, properties, kReferenceAccuracy);
  return properties.Mass() * kMetresPerUnit * kMetresPerUnit;
}

double ReferenceVolume(const CorpusSolid& solid) {
  GProp_GProps properties;
  BRepGProp::VolumeProperties(*solid.shape, properties, kReferenceAccuracy);
  // The mass is in cubic model units, hence three factors: at 0.001 metres per unit, 2e9 becomes
  // 2.
  return properties.Mass() * kMetresPerUnit * kMetresPerUnit * kMetresPerUnit;
}

}  // namespace support
