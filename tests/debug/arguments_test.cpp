// How entities and structures appear in the debug report.

#include <gmock/gmock.h>

#include <vormel/body.h>
#include <vormel/sheets.h>
#include <vormel/tracking.h>
#include <vormel/transmit.h>

#include "debug/journal.h"
#include "debug/report_state.h"
#include "support/builders.h"
#include "support/queries.h"
#include "support/report_fixture.h"

namespace mendrix {
namespace {

using support::Ask;
using support::Get;
using support::Transmitted;
using ::testing::HasSubstr;

class ArgumentsTest : public ReportTest {
 protected:
  ArgumentsTest() { EXPECT_OK(Start()); }

  static void Receive(JournalFill fill) {
    JournalCallStart(fill);
    JournalCallEnd([](JournalArguments&) {});
  }

  static std::string Named(const std::string& name) { return "//*[@name='" + name + "']"; }

  const MX_BODY_t block = support::Block();
  std::vector<int> faces = Ask(MX_BODY_ask_faces, block);
  std::vector<int> edges = Ask(MX_BODY_ask_edges, block);
};

TEST_F(ArgumentsTest, PartIsEmbeddedOnceAndOnlyWhenReceived) {
  const MX_BODY_t returned = support::Block();
  JournalCallStart([&](JournalArguments& arguments) { arguments.AddBody(block); });
  JournalCallEnd([&](JournalArguments& arguments) { arguments.AddBody(returned); });
  Receive([&](JournalArguments& arguments) {
    arguments.AddEntity("TOPOL", "topol", faces[2]);
    arguments.AddBody(returned);
    arguments.AddBody(faces[0]);
    arguments.AddEntity("GEOM", "geom", MX_ENTITY_null);
  });
  ASSERT_OK(Stop());

  EXPECT_EQ(Count(All("File")), 5);
  EXPECT_EQ(Count(All("QVData")), 1);
  EXPECT_GT(std::stoi(Query("string-length(" + All("QVData") + ")")), 100);
  EXPECT_EQ(Count(All("File") + "[@partRef='Rep2']"), 2);
  const std::string identifier = std::to_string(Get(MX_ENTITY_ask_identifier, faces[2]));
  EXPECT_THAT(Text(), HasSubstr("<File partRef=\"Rep1\" nodeId=\"" + identifier +
                                "\" class=\"MX_CLASS_face\" orphanGeom=\"0\"/>"));
  EXPECT_THAT(Text(), HasSubstr("<File partRef=\"\" nodeId=\"0\" class=\"MX_CLASS_geom\""));

  ASSERT_OK(Start());
  Receive([&](JournalArguments& arguments) { arguments.AddBody(returned); });
  ASSERT_OK(Stop());
  EXPECT_EQ(Query("string(" + All("Representation") + "/@id)"), "Rep1");
}

TEST_F(ArgumentsTest, EmbeddedDataDecodeToThePartInTheFormAskedFor) {
  ASSERT_OK(Stop());
  EXPECT_EQ(Start({.o_t_version = 2, .output_binary_parts = 2}), MND_ERROR_bad_value);
  for (const MX_LOGICAL_t flag : {0, 1}) {
    ASSERT_OK(Start({.o_t_version = 2, .output_binary_parts = flag}));
    Receive([&](JournalArguments& arguments) { arguments.AddBody(block); });
    ASSERT_OK(Stop());

    const std::string data = "string(" + All("QVData") + ")";
    EXPECT_EQ(Output(QueryCommand(data) + " | base64 -d"),
              Transmitted(block, flag == 1 ? MX_TRANSMIT_format_binary : MX_TRANSMIT_format_text));
    // Thirteen full lines, then the 24 characters that end a chunk and the next chunk's first 72.
    const std::size_t longLine = 13 * (72 + 1);
    EXPECT_EQ(Query(data).find('\n', longLine), longLine + 96);
  }
}

TEST_F(ArgumentsTest, PartThatCannotBeTransmittedLeavesTheReportWellFormed) {
  support::Fail("MX_PART_transmit_b", MX_ERROR_failed);
  Receive([&](JournalArguments& arguments) { arguments.AddBody(block); });
  ASSERT_OK(Stop());
  EXPECT_EQ(Count(All("QVData") + "[.='']"), 1);
}

TEST_F(ArgumentsTest, NumbersAndBase64HaveTheirFixedForms) {
  ReportXmlWriter& writer = GetDebugReport()->writer;
  for (const std::string& bytes : {std::string("abc"), std::string("a"), std::string(56, '\xff')}) {
    writer.WriteBase64(std::vector<unsigned char>(bytes.begin(), bytes.end()));
    writer.WriteChar('|');
  }
  for (const double number : {1.0 / 3, 0.1, 1e20}) {
    writer.WriteDoubleText(number);
    writer.WriteChar('|');
  }
  ASSERT_OK(Stop());
  EXPECT_THAT(Text(), HasSubstr("YWJj|YQ==|" + std::string(72, '/') +
                                "\n//8=|0.3333333333333333|0.1|1e+20|"));
}

TEST_F(ArgumentsTest, OptionsNestOtherOptionsAndResults) {
  const MND_GEOM_rep_constraints_o_t constraints = MND_GEOM_rep_constraints_o_defaults;
  MND_BODY_output_preprocess_o_t preprocess = MND_BODY_output_preprocess_o_defaults;
  preprocess.representation_constraints = &constraints;
  const MND_BODY_spikes_r_t spike{.n_edges = 2, .edges = edges.data(), .width = 0.25};
  MND_BODY_remove_small_entity_o_t removal = MND_BODY_remove_small_entity_o_defaults;
  removal.n_spikes = 1;
  removal.spikes = &spike;
  removal.n_sliver_faces = 3;  // with no array: the journal runs before the arguments are checked
  Receive([&](JournalArguments& arguments) {
    arguments.AddStructure(preprocess);
    arguments.AddStructure(removal);
  });
  ASSERT_OK(Stop());

  EXPECT_EQ(Count("//*[@type='MND_BODY_output_preprocess_o_t']/*"), 28);
  EXPECT_EQ(Count(Named("spline_conversion") + "[@type='MND_GEOM_convert_to_bspline_o_t'][not(*)]"),
            1);
  EXPECT_EQ(Query("normalize-space(" + Named("representation_constraints") + ")"),
            "1 1e-06 F F F 1 32 F -1000 1000");
  EXPECT_EQ(Query("string(" + Named("degree_bounds") + "/@type)"), "int[]");
  EXPECT_EQ(Query("normalize-space(" + Named("spikes") + Named("returned_spikes") + ")"), "2 0.25");
  EXPECT_EQ(Query("normalize-space(" + Named("n_sliver_faces") + ")"), "0");
}

TEST_F(ArgumentsTest, ResultsListTheirEntitiesAndArrays) {
  int sizes[] = {2, 0};
  MX_TOPOL_t* arrays[] = {edges.data(), nullptr};
  MND_small_feature_r_t feature{
      .topol = faces[0], .n_sub_topol_arrays = 2, .n_sub_topols = sizes, .sub_topol_array = arrays};
  int cluster = 7;
  MX_CLASS_t faceClass = MX_CLASS_face;
  MX_TOPOL_track_record_r_t split{MX_TRACK_split, 1, faces.data(), &faceClass, 2, faces.data()};
  JournalCallStart([](JournalArguments&) {});
  JournalCallEnd([&](JournalArguments& arguments) {
    arguments.AddStructure(MND_TOPOL_find_small_ents_r_t{1, &feature, &cluster});
    arguments.AddStructure(
        MND_inspect_fault_t{.entity1 = {.entity = edges[3], .position = {1, 2, 3}}});
    arguments.AddStructure(MX_TOPOL_track_r_t{1, &split, faces.data(), &faceClass, faces.data()});
  });
  ASSERT_OK(Stop());

  EXPECT_EQ(Count(All("QVData")), 0);
  EXPECT_EQ(
      Count(Named("results") + "[@type='MND_BODY_fault_list_r_t']" + Named("n_sub_topol_array")),
      2);
  EXPECT_EQ(Count(All("File") + "[@class='MX_CLASS_topol']"), 3);
  EXPECT_EQ(Query("string(" + Named("feature_cluster") + "/@type)"), "int[]");
  EXPECT_EQ(Query("string(" + Named("entity1") + All("File") + "/@nodeId)"),
            std::to_string(edges[3]));
  EXPECT_EQ(Query("normalize-space(" + Named("entity1") + Named("position") + ")"), "1 2 3");
  EXPECT_EQ(Count(Named("entity2") + All("File") + "[@partRef=''][@class='']"), 1);
  EXPECT_EQ(Count(Named("product_topols") + All("File") + "[@class='MX_CLASS_face']"), 2);
}

TEST_F(ArgumentsTest, LooseTrimCurvesTravelInATemporaryBody) {
  support::MakeTolerant(edges[0], 1e-5);
  MX_CURVE_t spcurve = Get(MX_FIN_ask_curve, Ask(MX_EDGE_ask_fins, edges[0])[0]);
  MX_INTERVAL_t interval{0, 1};
  int index = 0;
  const int bodyCount = support::EntityCount(MX_CLASS_body);
  Receive([&](JournalArguments& arguments) {
    arguments.Add(
        TrimDataArgument({1, &spcurve, &interval, &index, &index}, serial_qv_part::Embed::kYes));
  });
  ASSERT_OK(Stop());

  EXPECT_EQ(support::EntityCount(MX_CLASS_body), bodyCount);
  EXPECT_EQ(Count(Named("spcurves") + All("QVData") + "[.!='']"), 1);
  EXPECT_EQ(Query("normalize-space(" + Named("intervals") + ")"), "0 1");
}

TEST_F(ArgumentsTest, TrimCurvesThatCannotTravelLeaveNothingBehind) {
  support::MakeTolerant(edges[0], 1e-5);
  MX_CURVE_t spcurve = Get(MX_FIN_ask_curve, Ask(MX_EDGE_ask_fins, edges[0])[0]);
  MX_INTERVAL_t interval{0, 1};
  int index = 0;
  for (const char* failing : {"MX_POINT_make_minimum_body", "MX_PART_add_geoms"}) {
    SCOPED_TRACE(failing);
    const std::uint64_t before = support::Digest();
    support::Fail(failing, MX_ERROR_failed);
    Receive([&](JournalArguments& arguments) {
      arguments.Add(
          TrimDataArgument({1, &spcurve, &interval, &index, &index}, serial_qv_part::Embed::kYes));
    });
    EXPECT_EQ(support::ClearFailures(), 1);
    EXPECT_EQ(support::Digest(), before);
  }
  ASSERT_OK(Stop());
  // Without its copy in the holder, the curve is named as itself.
  EXPECT_EQ(Count(Named("spcurves") + All("File") + "[@partRef='']"), 2);
}

}  // namespace
}  // namespace mendrix
