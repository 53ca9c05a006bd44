/*
 * Takes an entity store back to earlier states, by marks, guards, refused calls and failed tries,
 * and checks that what was there returns. A test builds toy bodies, takes a digest or a mark,
 * edits inside kernel calls, then compares digests, faces or generation counters. The random walks
 * repeat this many times against the digest remembered for each mark they hold. They build in the
 * current partition, so that has to be chosen before a walk is constructed. The last tests move
 * entities between partitions and lock a partition against other threads.
 */
#include <limits>
#include <map>
#include <random>
#include <thread>

#include <gmock/gmock.h>

#include <vormel/group.h>

#include "standin/model/toy_model.h"

namespace {

using namespace support;
using namespace toy;
using ::testing::ElementsAre;
using ::testing::IsEmpty;

using Rollback = KernelTest;

// The answer is the logical; the mark that the call also hands out is not needed here.
bool IsAtMark(MX_PARTITION_t partition) {
  MX_PMARK_t mark = 0;
  return Get<MX_LOGICAL_t>(MX_PARTITION_ask_pmark, partition, &mark);
}

// The call answers with the marks it did not delete, as the initial mark shows in
// LaterMarksLastButCannotBeGoneTo, so an empty answer means that all of them went.
void DeleteMarks(const std::vector<MX_PMARK_t>& marks) {
  EXPECT_THAT(Ask(MX_PMARK_delete, static_cast<int>(marks.size()), marks.data()), IsEmpty());
}

// The class is multiple because the walk gives a face a new attribute without looking for one it
// already has. The form points at the two locals, so it is good only until this function returns.
MX_ATTDEF_t DefineNumbers() {
  const MX_CLASS_t owner = MX_CLASS_face;
  const MX_FIELD_t field = MX_FIELD_ints;
  const MX_ATTDEF_sf_t form{"numbers", MX_ATTRIB_class_multiple, 1, &owner, 1, &field};
  return Get(MX_ATTDEF_create, &form);
}

// Edits a body of the current partition at random, among marks, and checks every rollback.
class RandomWalk {
 public:
  // One seed gives the same walk on every run, so a failure can be repeated from the seed alone.
  RandomWalk(unsigned seed, MX_ATTDEF_t attdef) : random_(seed), attdef_(attdef) {}

  // Stops at the first failure of the running test, since later steps would only repeat a
  // difference that is already there. With several threads, a failure in one walk ends the others
  // too.
  void Run(int steps) {
    for (int step = 0; step < steps && !::testing::Test::HasFailure(); ++step) {
      Pick(2) ? Edit() : HandleMarks();
    }
    // The fixture fails a test that leaves marks behind, so those still held go at the end.
    for (const auto& [mark, digest] : digestAt_) DeleteMarks({mark});
  }

 private:
  // Gives 0 to count - 1, for example 23 % 7 = 2 for a draw of 23. The count must not be 0.
  int Pick(std::size_t count) { return static_cast<int>(random_() % count); }

  // Needs at least one face, and keeps it so: the body starts with 8, and the two edits that take
  // a face away run only when two different faces were drawn. Rolling back cannot break this,
  // because a mark is made only after the body has its faces.
  void Edit() {
    const std::vector<Tag> faces = FacesOf(body_);
    const Tag face = faces[Pick(faces.size())];
    const Tag other = faces[Pick(faces.size())];
    // Drawn even where the edit does not use it, so each edit takes four draws whatever it turns
    // out to be.
    const int number = Pick(1000);
    switch (Pick(7)) {
      // The toy's own edits need a running call around them; the MX functions and SetValue are
      // calls in themselves.
      case 0: InCall([&] { Split(face); }); break;
      case 1:
        if (face != other) InCall([&] { Merge(face, other); });
        break;
      case 2:
        if (face != other) InCall([&] { RemoveFace(face); });
        break;
      case 3:
        EXPECT_OK(MX_ATTRIB_set_ints(Get(MX_ATTRIB_create_empty, face, attdef_), 0, 1, &number));
        break;
      // The group is not kept here, but stays in the partition, so later edits and rollbacks also
      // meet faces that belong to groups.
      case 4: Get(MX_GROUP_create_from_entities, body_, MX_CLASS_entity, 1, &face); break;
      case 5: InCall([&] { AddFace(body_); }); break;
      default: EXPECT_OK(SetValue(face, number));
    }
  }

  void HandleMarks() {
    // With no marks there is nothing to advance, delete or go to, so one is made. Otherwise 0 and
    // 1 make a mark, 2 advances, 3 deletes and 4 rolls back.
    const int choice = digestAt_.empty() ? 0 : Pick(5);
    if (choice <= 1) {
      // The right side of an assignment is evaluated first, so the digest is taken just before the
      // mark is made, with no edit between them.
      digestAt_[Get(MX_PARTITION_make_pmark, partition_)] = Digest();
    } else if (choice == 2) {
      // The mark that comes back must be one the walk already holds, or at() throws. Its old
      // digest is replaced, since from now on it stands for the present state.
      digestAt_.at(Get(MX_PARTITION_advance_pmark, partition_)) = Digest();
    } else if (const auto mark = std::next(digestAt_.begin(), Pick(digestAt_.size()));
               choice == 3) {
      // Deleting a mark gives up a way back but must leave the present state alone. The entry is
      // erased last, because the iterator still supplies the tag.
      const std::uint64_t before = Digest();
      DeleteMarks({mark->first});
      digestAt_.erase(mark);
      EXPECT_EQ(Digest(), before);
    } else {
      EXPECT_OK(MX_PMARK_goto(mark->first));
      EXPECT_EQ(Digest(), mark->second);
      EXPECT_TRUE(IsAtMark(partition_));
      // Marks made later have greater tags and so follow in the map. They can no longer be gone to
      // once an earlier one has been, so they are dropped before a later step can pick them. The
      // erase already moves to the next entry.
      for (auto later = std::next(mark); later != digestAt_.end(); later = digestAt_.erase(later)) {
        DeleteMarks({later->first});
      }
    }
  }

  std::mt19937 random_;
  MX_ATTDEF_t attdef_;
  // This and the body are set up when the walk is constructed, in the partition that is current at
  // that moment.
  MX_PARTITION_t partition_ = CurrentPartition();
  Tag body_ = MakeModel(8).body;
  // The digest expected at each mark still held, in order of tags, which the rollback step relies
  // on to find the later marks.
  std::map<MX_PMARK_t, std::uint64_t> digestAt_;
};

TEST_F(Rollback, AlwaysRestoresTheDigestTakenAtTheMark) {
  const MX_ATTDEF_t attdef = DefineNumbers();
  const MX_PARTITION_t first = CurrentPartition();
  for (unsigned seed = 1; seed <= 20; ++seed) {
    SCOPED_TRACE(seed);
    // A partition for each seed keeps a walk from meeting the bodies of the one before it.
    ASSERT_OK(MX_PARTITION_set_current(Get(MX_PARTITION_create_empty)));
    RandomWalk(seed, attdef).Run(500);
  }
  ASSERT_OK(MX_PARTITION_set_current(first));
}

TEST_F(Rollback, EightThreadsWorkInTheirOwnPartitions) {
  const MX_ATTDEF_t attdef = DefineNumbers();
  std::vector<std::jthread> threads;
  for (unsigned seed = 1; seed <= 8; ++seed) {
    // The seed is captured by value because the loop changes it while the threads run. The threads
    // join when the vector goes, at the end of the test and before the fixture is taken down.
    threads.emplace_back([=] {
      // Set inside the thread, because each thread has a current partition of its own. A failure
      // here leaves only this thread's function.
      ASSERT_OK(MX_PARTITION_set_current(Get(MX_PARTITION_create_empty)));
      RandomWalk(seed, attdef).Run(400);
    });
  }
}

TEST_F(Rollback, ARefusalUndoesTheCallAndAFailedTryOnlyItsOwnWork) {
  const auto [body, faces] = MakeModel(3);
  const std::uint64_t before = Digest();
  EXPECT_EQ(standin::Call("MX_TOY_work",
                          [&] {
                            // This try is not told to fail, yet its split is still part of the
                            // call, and the refusal below must undo it together with the removal.
                            standin::Try([&] { Split(faces[0]); });
                            RemoveFace(faces[1]);
                            standin::Refuse(MX_ERROR_failed);
                          }),
            MX_ERROR_failed);
  EXPECT_EQ(Digest(), before);

  InCall([&] {
    // Read before the writes and used after them: the reference has to show what the undoing put
    // back.
    const Face& face = standin::Read<Face>(faces[0]);
    standin::Write<Face>(faces[0]).value = 1;
    EXPECT_FALSE(standin::Try([&] {
      standin::Write<Face>(faces[0]).value = 2;
      RemoveFace(faces[0]);
      return false;
    }));
    // The try goes back to where it began, not to where the call began: the value went 0, 1, 2 and
    // returns to 1.
    EXPECT_EQ(face.value, 1);
    // The call can go on after a failed try. The list below shows that faces[0] is back in its old
    // place and only this face is gone.
    RemoveFace(faces[1]);
  });
  EXPECT_THAT(FacesOf(body), ElementsAre(faces[0], faces[2]));
}

// What is worked out from entities may be kept while the quiet generation stays: it must move
// with every way in which they can change, and be 0 while a reference from Write() may still write.
TEST_F(Rollback, TheQuietGenerationStaysOnlyWhileNothingCanHaveChanged) {
  const Tag face = MakeModel(2).faces[0];
  // Asks in a call of its own that writes nothing, so the answer is not 0, and asking twice gives
  // the same.
  const auto quiet = [] { return InCall([] { return standin::QuietGeneration(); }); };
  const std::uint64_t first = quiet();
  EXPECT_NE(first, 0u);
  EXPECT_EQ(quiet(), first);

  InCall([&] {
    Face& record = standin::Write<Face>(face);
    EXPECT_EQ(standin::QuietGeneration(), 0u);
    record.value = 1;
  });
  const std::uint64_t written = quiet();
  EXPECT_NE(written, 0u);
  EXPECT_NE(written, first);

  InCall([&] {
    EXPECT_FALSE(standin::Try([&] {
      standin::Write<Face>(face).value = 2;
      return false;
    }));
    // The only change has been undone, so no write is open and the number is not 0 any more. It
    // has still moved on, although the value is 1 again, since something may have been worked out
    // from the 2.
    EXPECT_NE(standin::QuietGeneration(), 0u);
    EXPECT_NE(standin::QuietGeneration(), written);
  });

  // Made when the value is 1, so that is what the rollback has to bring back after the 3.
  const Mark mark;
  InCall([&] { standin::Write<Face>(face).value = 3; });
  const std::uint64_t edited = quiet();
  mark.RollBack();
  EXPECT_NE(quiet(), edited);
  EXPECT_EQ(InCall([&] { return standin::Read<Face>(face).value; }), 1);
}

// What is worked out from entities between calls may also be kept for as long as none of them has
// changed: an entity's last change must move with every way in which it can change, and only with
// its own.
TEST_F(Rollback, AnEntityTellsTheGenerationOfItsOwnLastChange) {
  const auto [body, faces] = MakeModel(3);
  const auto changedAt = [](Tag tag) { return InCall([=] { return standin::ChangedAt(tag); }); };
  const auto quiet = [] { return InCall([] { return standin::QuietGeneration(); }); };
  // The bound for the checks below: an entity untouched since now keeps a last change of at most
  // this, and one changed later goes above it.
  const std::uint64_t made = quiet();
  for (const Tag face : faces) EXPECT_LE(changedAt(face), made);

  InCall([&] { standin::Write<Face>(faces[0]).value = 1; });
  const std::uint64_t written = quiet();
  EXPECT_GT(changedAt(faces[0]), made);
  EXPECT_LE(changedAt(faces[1]), made);

  InCall([&] {
    EXPECT_FALSE(standin::Try([&] {
      standin::Write<Face>(faces[1]).value = 2;
      return false;
    }));
  });
  const std::uint64_t undone = quiet();
  // A write that was undone counts as a change of the entity it touched, and leaves faces[0] where
  // it was.
  EXPECT_GT(changedAt(faces[1]), written);
  EXPECT_LE(changedAt(faces[0]), written);

  const Mark mark;
  InCall([&] { RemoveFace(faces[2]); });
  const std::uint64_t removed = quiet();
  // The question may still be asked of a removed entity, and the removal counts as a change.
  // Bringing it back counts as another.
  EXPECT_GT(changedAt(faces[2]), undone);
  mark.RollBack();
  EXPECT_GT(changedAt(faces[2]), removed);
  EXPECT_EQ(InCall([&] { return standin::Read<Face>(faces[2]).value; }), 0);
  // Removing a face also changes its neighbours in the list, and faces[0] is not next to faces[2].
  EXPECT_LE(changedAt(faces[0]), written);

  const Tag unused = 1 << 27;  // no test makes that many entities
  // A tag that was never given out answers with the greatest number, so it compares as changed
  // after any generation and nothing kept can pass for current.
  EXPECT_EQ(changedAt(unused), std::numeric_limits<std::uint64_t>::max());
}

// Within a call that has changes, what was worked out may still be kept unless it was read from an
// entity that the call changed: each of those has changed since the generation before the call's
// first change, or since the last undoing of all of them.
TEST_F(Rollback, AnEntityThatACallChangedHasChangedSinceItsSettledGeneration) {
  const auto [body, faces] = MakeModel(2);
  InCall([&] {
    const std::uint64_t before = standin::QuietGeneration();
    EXPECT_EQ(standin::SettledGeneration(), before);
    standin::Write<Face>(faces[0]).value = 1;
    EXPECT_EQ(standin::QuietGeneration(), 0u);
    EXPECT_EQ(standin::SettledGeneration(), before);
    EXPECT_GT(standin::ChangedAt(faces[0]), before);
    // Has to be checked before the append below, which links the new face behind this one and so
    // changes it too.
    EXPECT_LE(standin::ChangedAt(faces[1]), before);
    const Tag added = AddFace(body);
    EXPECT_EQ(standin::SettledGeneration(), before);
    EXPECT_GT(standin::ChangedAt(added), before);
  });
  InCall([&] {
    EXPECT_FALSE(standin::Try([&] {
      standin::Write<Face>(faces[1]).value = 2;
      return false;
    }));
    // With everything undone the call has a new settled state, and the write that follows is
    // measured from here instead of from the call's start.
    const std::uint64_t undone = standin::QuietGeneration();
    EXPECT_NE(undone, 0u);
    EXPECT_EQ(standin::SettledGeneration(), undone);
    standin::Write<Face>(faces[1]).value = 3;
    EXPECT_EQ(standin::SettledGeneration(), undone);
    EXPECT_GT(standin::ChangedAt(faces[1]), undone);
  });
  EXPECT_EQ(InCall([] { return standin::SettledGeneration(); }),
            InCall([] { return standin::QuietGeneration(); }));
}

TEST_F(Rollback, TellsWhatWasDeletedChangedAndCreatedSinceAnyMark) {
  const auto [body, faces] = MakeModel(4);
  const Mark outer;
  InCall([&] { RemoveFace(faces[0]); });
  const Tag passing = InCall([&] { return AddFace(body); });
  const Mark inner;
  InCall([&] { RemoveFace(passing); });
  const Tag added = InCall([&] { return AddFace(body); });

  // Gives three lists of faces: deleted, changed and created.
  const auto since = [](const Mark& mark) {
    const MX_PMARK_ask_entities_o_t options{1, MX_CLASS_face, true, true, true};
    int counts[3] = {};
    int* lists[3] = {};
    EXPECT_OK(MX_PMARK_ask_entities(mark.Tag(), &options, &counts[0], &lists[0], &counts[1],
                                    &lists[1], &counts[2], &lists[2]));
    return std::vector{Take(counts[0], lists[0]), Take(counts[1], lists[1]),
                       Take(counts[2], lists[2])};
  };
  // faces[1] counts as changed because its predecessor went, and faces[3] because a face was
  // appended behind it. The passing face is in no list, as it came and went after the outer mark.
  EXPECT_THAT(since(outer), ElementsAre(ElementsAre(faces[0]), ElementsAre(faces[1], faces[3]),
                                        ElementsAre(added)));
  // Seen from the inner mark the passing face already existed, so here it is among the deleted.
  EXPECT_THAT(since(inner),
              ElementsAre(ElementsAre(passing), ElementsAre(faces[3]), ElementsAre(added)));
}

TEST_F(Rollback, LaterMarksLastButCannotBeGoneTo) {
  const MX_PARTITION_t partition = CurrentPartition();
  const MX_PMARK_t initial = Get(MX_PARTITION_ask_initial_pmark, partition);
  const Tag body = MakeModel(1).body;
  const Mark first;
  const Mark second;
  // Nothing changed between the two marks, yet both stay in the list. The second now lies ahead of
  // the present state.
  first.RollBack();
  EXPECT_THAT(Ask(MX_PARTITION_ask_pmarks, partition),
              ElementsAre(initial, first.Tag(), second.Tag()));
  EXPECT_THAT(Ask(MX_PMARK_ask_following, first.Tag()), ElementsAre(second.Tag()));
  EXPECT_EQ(Get(MX_PMARK_ask_preceding, first.Tag()), initial);
  EXPECT_EQ(MX_PMARK_goto(second.Tag()), MX_ERROR_not_supported);
  // The initial mark is handed back as not deleted, and the next step still goes to it.
  EXPECT_THAT(Ask(MX_PMARK_delete, 1, &initial), ElementsAre(initial));

  ASSERT_OK(MX_PMARK_goto(initial));
  EXPECT_FALSE(Exists(body));
  // Tags are not used again after a rollback: the new body's tag is above that of a mark which was
  // made after the state gone back to.
  EXPECT_GT(MakeModel(0).body, second.Tag());
}

TEST_F(Rollback, GuardsNestByLevel) {
  const MX_PARTITION_t partition = CurrentPartition();
  const Tag face = MakeModel(1).faces[0];
  const std::uint64_t before = Digest();
  // The value goes from 0 to 1 under the first guard and to 2 under the second, so going to guard
  // 1 brings back 0 and guard 2 is gone.
  for (int level : {1, 2}) {
    ASSERT_OK(MX_PARTITION_set_guard(partition, level));
    ASSERT_OK(SetValue(face, level));
  }
  ASSERT_OK(MX_PARTITION_goto_guard(partition, 1));
  EXPECT_EQ(Digest(), before);
  EXPECT_EQ(MX_PARTITION_goto_guard(partition, 2), MX_ERROR_bad_argument);
  ASSERT_OK(MX_PARTITION_set_guard(partition, 0));
}

TEST_F(Rollback, ABodyIsEditedInAnotherPartitionAndStillRollsBackAtHome) {
  const auto [body, faces] = MakeModel(3);
  const MX_ATTRIB_t attrib = Get(MX_ATTRIB_create_empty, faces[0], DefineNumbers());
  const std::uint64_t before = Digest();
  const Mark mark;

  const MX_PARTITION_t work = Get(MX_PARTITION_create_empty);
  ASSERT_OK(MX_BODY_change_partition(body, work));
  EXPECT_THAT(Ask(MX_PARTITION_ask_bodies, work), ElementsAre(body));
  EXPECT_EQ(Get(MX_ENTITY_ask_partition, attrib), work);
  const Tag piece = InCall([&] { return Split(faces[0]); });
  EXPECT_EQ(Get(MX_ENTITY_ask_partition, piece), work) << "it goes with its body";
  InCall([&] { RemoveFace(faces[1]); });
  // The mark's partition cannot be rolled back while a body that was there at the mark is away.
  EXPECT_EQ(MX_PMARK_goto(mark.Tag()), MX_ERROR_request_refused);

  ASSERT_OK(MX_BODY_change_partition(body, CurrentPartition()));
  ASSERT_OK(MX_PARTITION_delete(work));
  // The edits made in the other partition come home with the body, and the rollback then undoes
  // them as if they had been made here.
  EXPECT_THAT(FacesOf(body), ElementsAre(faces[0], faces[2], piece));
  mark.RollBack();
  EXPECT_EQ(Digest(), before);
}

TEST_F(Rollback, AnEntityJoinsThePartitionOfWhatItIsLinkedTo) {
  const Tag body = MakeModel(0).body;
  const MX_PARTITION_t other = Get(MX_PARTITION_create_empty);
  const Tag stray = InCall([&] {
    // The face starts in the other partition and in no body, so only the append can bring it to
    // the body's partition. Deleting the other partition then must not take it along.
    standin::PlaceNewEntitiesIn(other);
    return standin::Create<Face>();
  });
  EXPECT_EQ(Get(MX_ENTITY_ask_partition, stray), other);
  InCall([&] { Faces::Append(body, stray); });
  ASSERT_OK(MX_PARTITION_delete(other));
  EXPECT_EQ(Get(MX_ENTITY_ask_partition, stray), CurrentPartition());
}

TEST_F(Rollback, ALockKeepsOtherThreadsFromChangingThePartition) {
  const auto [body, faces] = MakeModel(1);
  const MX_PARTITION_t partition = Get(MX_PARTITION_create_empty);
  ASSERT_OK(MX_BODY_change_partition(body, partition));
  // Tries to lock without waiting, so a partition held elsewhere gives an error instead of
  // blocking. The result is freed either way, and that does not release the lock.
  const auto lock = [&] {
    const MX_THREAD_lock_partitions_o_t options{1, true, true};
    MX_THREAD_lock_partitions_r_t result{};
    const MX_ERROR_t code = MX_THREAD_lock_partitions(1, &partition, MX_THREAD_lock_all,
                                                      MX_THREAD_wait_no, &options, &result);
    EXPECT_EQ(result.status == MX_THREAD_lock_done, code == MX_ERROR_none);
    EXPECT_OK(MX_THREAD_lock_partitions_r_f(&result));
    return code;
  };
  const MX_THREAD_partitions_o_t options{1};
  ASSERT_OK(lock());
  // No call here made this partition current except the lock itself.
  EXPECT_EQ(CurrentPartition(), partition);
  EXPECT_OK(SetValue(faces[0], 1));
  // Joined at once, so the two threads never run side by side: what is refused is refused because
  // of the lock, not because of timing.
  std::jthread([&] {
    EXPECT_EQ(lock(), MX_ERROR_partition_locked);
    EXPECT_EQ(SetValue(faces[0], 2), MX_ERROR_partition_locked);
    EXPECT_THAT(Ask(MX_THREAD_ask_partitions, &options), IsEmpty());
  }).join();
  EXPECT_THAT(Ask(MX_THREAD_unlock_partitions, &options), ElementsAre(partition));
  std::jthread([&] { EXPECT_OK(SetValue(faces[0], 2)); }).join();
}

}  // namespace
