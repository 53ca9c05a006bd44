// A mark must cost what has changed, not what exists.
#include <vormel/partition.h>
#include <vormel/standin.h>

#include "capi/call.h"
#include "figure.h"
#include "model/list.h"

namespace {

using standin::Tag;

// Records of classes that the stand-in has no use for, in one list as the faces of a body are.
struct Owner : standin::Record<Owner> {
  static constexpr MX_CLASS_t kClass = MX_CLASS_assembly;
  standin::List members;
  void Describe(standin::Description& out) const override { out.Names(members); }
};

struct Member : standin::Record<Member> {
  static constexpr MX_CLASS_t kClass = MX_CLASS_instance;
  standin::Link inOwner;
  void Describe(standin::Description& out) const override { out.Names(inOwner); }
};

using Members = standin::Chain<&Owner::members, &Member::inOwner>;

// The edit deletes an entity from the middle of the list, so the rollback has to bring it back.
double SecondsToMarkEditAndRollBack(int entityCount) {
  MX_STANDIN_start();
  Tag owner = 0;
  Tag middle = 0;
  standin::Call("build", [&] {
    owner = standin::Create<Owner>();
    for (int i = 0; i < entityCount; ++i) {
      Members::Append(owner, standin::Create<Member>());
      if (i == entityCount / 2) middle = Members::Last(owner);
    }
  });
  MX_PARTITION_t partition = 0;
  MX_SESSION_ask_curr_partition(&partition);

  const double seconds = bench::Seconds([&] {
    MX_PMARK_t mark = 0;
    MX_PARTITION_make_pmark(partition, &mark);
    standin::Call("edit", [&] {
      Members::Remove(owner, middle);
      standin::Destroy(middle);
    });
    MX_PMARK_goto(mark);
    int keptCount = 0;
    MX_PMARK_delete(1, &mark, &keptCount, nullptr);
  });
  MX_STANDIN_stop();
  return seconds;
}

const bench::Figure kRollback("mark, edit and roll back, 1000 times the entities", bench::AtMost(2),
                              [] {
                                return SecondsToMarkEditAndRollBack(1'000'000) /
                                       SecondsToMarkEditAndRollBack(1'000);
                              });

}  // namespace
