/*
 * Tests the reactive layer: Published values inside an ObservableObject, Subject and
 * CurrentValueSubject, the operators chained on Publisher, and the Cancellable tokens that keep
 * each subscription alive. A subscription lasts exactly as long as its token. Delivery is
 * synchronous and in subscription order unless receiveOn, debounce or throttleLatest hand it to a
 * scheduler. The timed tests drive a VirtualScheduler by hand with advance and runUntilIdle, so
 * every delivery time is exact.
 */
#include "platform/foundation/Observable.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <tuple>
#include <vector>

#include "platform/foundation/VirtualScheduler.h"

namespace cw::test {
namespace {

using std::chrono::milliseconds;

// Both properties register with the same owner, so assigning either one fires the owner's
// objectWillChange.
struct Model : ObservableObject {
  Published<int> count{*this, 1};
  Published<std::string> name{*this, "a"};
};

// Collects each delivered value in order. The sink captures this, so each Recorder is declared
// before its token and is destroyed after the subscription ends.
template <class T>
struct Recorder {
  std::vector<T> values;
  Sink<T> sink() {
    return [this](const T& v) { values.push_back(v); };
  }
};

// ---- Published ------------------------------------------------------------------------

TEST(Published, AssignmentRunsWillChangeThenDeliveryThenStore) {
  Model m;
  std::vector<std::string> log;
  Cancellable will =
      m.objectWillChange().sink([&](Unit) { log.push_back("will-change, value " + std::to_string(m.count.get())); });
  Cancellable delivery = m.count.changes().sink([&](const int& v) {
    log.push_back("delivery of " + std::to_string(v) + ", value " + std::to_string(m.count.get()));
  });

  // The order of one assignment is fixed. will-change still sees the old value 1. The delivery
  // receives 5 while get() still reads 1. The new value is stored only after delivery.
  m.count.assign(5);

  EXPECT_EQ(log, (std::vector<std::string>{"will-change, value 1", "delivery of 5, value 1"}));
  EXPECT_EQ(m.count.get(), 5);
  EXPECT_EQ(m.count(), 5);
}

TEST(Published, EveryAssignmentPublishesEqualValuesToo) {
  Model m;
  int willChanges = 0;
  Recorder<int> rec;
  Cancellable will = m.objectWillChange().sink([&](Unit) { ++willChanges; });
  Cancellable token = m.count.changes().sink(rec.sink());

  // Assignment does no equality check: assigning the current value 1 still publishes and still
  // fires will-change, which makes four of each.
  m.count.assign(1);  // equal to the initial value
  m.count.assign(1);
  m.count.assign(2);
  m.count.assign(2);

  EXPECT_EQ(rec.values, (std::vector<int>{1, 1, 2, 2}));
  EXPECT_EQ(willChanges, 4);
}

TEST(Published, WillChangeFiresForEveryPropertyOfTheOwner) {
  Model m;
  int willChanges = 0;
  Cancellable will = m.objectWillChange().sink([&](Unit) { ++willChanges; });
  m.count.assign(3);
  m.name.assign("b");
  EXPECT_EQ(willChanges, 2);
}

TEST(Published, PublisherReplaysTheCurrentValueFirstChangesDoesNot) {
  Model m;
  m.count.assign(7);
  Recorder<int> all;
  Recorder<int> changes;
  // publisher() replays the current value 7 on subscription, while changes() waits for the next
  // assignment.
  Cancellable a = m.count.publisher().sink(all.sink());
  Cancellable c = m.count.changes().sink(changes.sink());
  EXPECT_EQ(all.values, (std::vector<int>{7}));
  EXPECT_TRUE(changes.values.empty());

  m.count.assign(8);
  EXPECT_EQ(all.values, (std::vector<int>{7, 8}));
  EXPECT_EQ(changes.values, (std::vector<int>{8}));
}

TEST(Published, WithoutOwnerPublishesWithoutWillChange) {
  // A Published built without an owner has no objectWillChange to fire, but its publisher still
  // replays 20.0.
  Published<double> speed(20.0);
  Recorder<double> rec;
  Cancellable token = speed.publisher().sink(rec.sink());
  speed.assign(25.5);
  EXPECT_EQ(rec.values, (std::vector<double>{20.0, 25.5}));
  EXPECT_EQ(speed.get(), 25.5);
}

TEST(Published, PublisherThatOutlivesThePropertySubscribesToNothing) {
  std::optional<Publisher<int>> publisher;
  {
    Published<int> p(3);
    publisher = p.publisher();
  }
  Recorder<int> rec;
  // The property is gone, so the sink gets no replay and the returned token is already inactive.
  Cancellable token = publisher->sink(rec.sink());
  EXPECT_TRUE(rec.values.empty());
  EXPECT_FALSE(token.isActive());
}

// ---- Cancellation ---------------------------------------------------------------------

TEST(Cancellable, DestroyingTheTokenEndsTheSubscription) {
  Subject<int> subject;
  Recorder<int> rec;
  {
    Cancellable token = subject.publisher().sink(rec.sink());
    EXPECT_EQ(subject.subscriberCount(), 1u);
    subject.send(1);
  }
  // The token left its scope and its subscription was removed, so send(2) reaches nobody.
  EXPECT_EQ(subject.subscriberCount(), 0u);
  subject.send(2);
  EXPECT_EQ(rec.values, (std::vector<int>{1}));
}

TEST(Cancellable, CancelIsIdempotentAndMoveKeepsTheSubscription) {
  Subject<int> subject;
  Recorder<int> rec;
  Cancellable token = subject.publisher().sink(rec.sink());
  // Moving carries the subscription over to moved, and cancelling twice is harmless.
  Cancellable moved = std::move(token);
  EXPECT_FALSE(token.isActive());  // a moved-from token holds nothing
  EXPECT_TRUE(moved.isActive());
  subject.send(1);
  moved.cancel();
  moved.cancel();
  EXPECT_FALSE(moved.isActive());
  subject.send(2);
  EXPECT_EQ(rec.values, (std::vector<int>{1}));
}

TEST(Cancellable, MoveAssignmentCancelsWhatTheTargetHeld) {
  Subject<int> first;
  Subject<int> second;
  Recorder<int> a;
  Recorder<int> b;
  Cancellable token = first.publisher().sink(a.sink());
  // Move assignment cancels the subscription to first that token held, so first.send(1) reaches
  // nobody.
  token = second.publisher().sink(b.sink());
  first.send(1);
  second.send(2);
  EXPECT_TRUE(a.values.empty());
  EXPECT_EQ(b.values, (std::vector<int>{2}));
}

TEST(Cancellable, AllCancelsInReverseOrderAndBagsCancelOnDestruction) {
  std::vector<int> order;
  std::vector<Cancellable> tokens;
  // A Cancellable built from a callback runs that callback when cancelled. all cancels the last
  // token first, which gives 3, 2, 1.
  for (int i = 1; i <= 3; ++i) tokens.emplace_back([&order, i] { order.push_back(i); });
  Cancellable all = Cancellable::all(std::move(tokens));
  EXPECT_TRUE(order.empty());
  all.cancel();
  EXPECT_EQ(order, (std::vector<int>{3, 2, 1}));

  order.clear();
  {
    CancellableBag bag;
    // store hands the token to the bag, and the bag's destruction runs the callback.
    Cancellable([&order] { order.push_back(9); }).store(bag);
    EXPECT_TRUE(order.empty());
  }
  EXPECT_EQ(order, (std::vector<int>{9}));
}

TEST(Cancellable, TokenOutlivingItsSubjectIsHarmless) {
  auto subject = std::make_unique<Subject<int>>();
  Cancellable token = subject->publisher().sink([](const int&) {});
  // Cancelling after the subject is destroyed must still leave the token inactive.
  subject.reset();
  token.cancel();
  EXPECT_FALSE(token.isActive());
}

TEST(Subject, SinkCancellingItselfDuringDeliveryGetsNothingMore) {
  Subject<int> subject;
  std::vector<int> self;
  Recorder<int> other;
  Cancellable selfToken;
  // The sink cancels its own token during the first delivery. The other subscriber still receives
  // both values, and one subscriber remains.
  selfToken = subject.publisher().sink([&](const int& v) {
    self.push_back(v);
    selfToken.cancel();
  });
  Cancellable otherToken = subject.publisher().sink(other.sink());

  subject.send(1);
  subject.send(2);

  EXPECT_EQ(self, (std::vector<int>{1}));
  EXPECT_EQ(other.values, (std::vector<int>{1, 2}));  // later subscribers still get the value
  EXPECT_EQ(subject.subscriberCount(), 1u);
}

TEST(Subject, SinkCancellingALaterSubscriberDuringDeliveryStopsItAtOnce) {
  Subject<int> subject;
  Recorder<int> later;
  Cancellable laterToken;
  // During send(2) this sink cancels the later subscriber before that subscriber's turn, so the
  // later one keeps only 1.
  Cancellable first = subject.publisher().sink([&](const int& v) {
    if (v == 2) laterToken.cancel();
  });
  laterToken = subject.publisher().sink(later.sink());

  subject.send(1);
  subject.send(2);  // cancelled before its turn in this very delivery
  subject.send(3);

  EXPECT_EQ(later.values, (std::vector<int>{1}));
}

TEST(Subject, SinkDestroyingAnEarlierSubscriberDuringDeliveryKeepsTheRestGoing) {
  Subject<int> subject;
  Recorder<int> early;
  Recorder<int> last;
  auto earlyToken = std::make_unique<Cancellable>(subject.publisher().sink(early.sink()));
  // The middle sink destroys the earlier token mid-delivery, and the subscriber after it still
  // receives every value.
  Cancellable middle = subject.publisher().sink([&](const int&) { earlyToken.reset(); });
  Cancellable lastToken = subject.publisher().sink(last.sink());

  subject.send(1);
  subject.send(2);

  EXPECT_EQ(early.values, (std::vector<int>{1}));
  EXPECT_EQ(last.values, (std::vector<int>{1, 2}));
}

TEST(Subject, SubscribingDuringDeliveryStartsWithTheNextValue) {
  Subject<int> subject;
  Recorder<int> late;
  CancellableBag bag;
  Cancellable first = subject.publisher().sink([&](const int& v) {
    // A subscription added during send(1) misses 1 and starts with 2.
    if (v == 1) bag.push_back(subject.publisher().sink(late.sink()));
  });

  subject.send(1);
  subject.send(2);

  EXPECT_EQ(late.values, (std::vector<int>{2}));
}

TEST(Subject, DeliversInSubscriptionOrder) {
  Subject<int> subject;
  std::vector<std::string> order;
  Cancellable a = subject.publisher().sink([&](const int&) { order.push_back("a"); });
  Cancellable b = subject.publisher().sink([&](const int&) { order.push_back("b"); });
  Cancellable c = subject.publisher().sink([&](const int&) { order.push_back("c"); });
  subject.send(0);
  EXPECT_EQ(order, (std::vector<std::string>{"a", "b", "c"}));
}

// ---- CurrentValueSubject --------------------------------------------------------------

TEST(CurrentValueSubject, ReplaysTheCurrentValueToEveryNewSubscriber) {
  CurrentValueSubject<std::string> subject("first");
  Recorder<std::string> early;
  // Each new subscriber first receives the value held at that moment, so late starts with
  // "second".
  Cancellable e = subject.publisher().sink(early.sink());
  subject.send("second");
  Recorder<std::string> late;
  Cancellable l = subject.publisher().sink(late.sink());
  subject.send("third");

  EXPECT_EQ(early.values, (std::vector<std::string>{"first", "second", "third"}));
  EXPECT_EQ(late.values, (std::vector<std::string>{"second", "third"}));
  EXPECT_EQ(subject.value(), "third");
}

TEST(CurrentValueSubject, HoldsTheNewValueDuringDelivery) {
  CurrentValueSubject<int> subject(0);
  int seen = -1;
  // dropFirst skips the replay of 0. Inside the delivery of 4, value() already reads 4.
  Cancellable token = subject.publisher().dropFirst().sink([&](const int&) { seen = subject.value(); });
  subject.send(4);
  EXPECT_EQ(seen, 4);
}

TEST(CurrentValueSubject, ASendFromASinkDoesNotChangeTheValueOfTheOuterDelivery) {
  CurrentValueSubject<int> subject(0);
  // The send(2) nested inside the delivery of 1 must not disturb that outer delivery. The second
  // subscriber gets 1 and 2 once each, and only the counts are checked, not their order. The final
  // value is 2.
  Cancellable first = subject.publisher().dropFirst().sink([&](const int& v) {
    if (v == 1) subject.send(2);
  });
  Recorder<int> second;
  Cancellable s = subject.publisher().dropFirst().sink(second.sink());

  subject.send(1);

  // Every subscriber receives each sent value exactly once.
  ASSERT_EQ(second.values.size(), 2u);
  EXPECT_EQ(std::count(second.values.begin(), second.values.end(), 1), 1);
  EXPECT_EQ(std::count(second.values.begin(), second.values.end(), 2), 1);
  EXPECT_EQ(subject.value(), 2);
}

// ---- Operators ------------------------------------------------------------------------

TEST(Operators, MapFilterDropFirstRemoveDuplicates) {
  struct Case {
    const char* name;
    std::function<Publisher<int>(Publisher<int>)> chain;
    std::vector<int> expected;
  };
  const std::vector<int> input{1, 1, 2, 3, 3, 3, 4, 1};
  // removeDuplicates drops only consecutive repeats: 1,1,2,3,3,3,4,1 becomes 1,2,3,4,1, and the
  // last 1 stays because the value before it is 4. dropFirst with no count drops one value, and
  // dropFirst(0) passes everything.
  const std::vector<Case> cases{
      {"map", [](Publisher<int> p) { return p.map([](int v) { return v * 10; }); }, {10, 10, 20, 30, 30, 30, 40, 10}},
      {"filter", [](Publisher<int> p) { return p.filter([](int v) { return v % 2 == 1; }); }, {1, 1, 3, 3, 3, 1}},
      {"dropFirst", [](Publisher<int> p) { return p.dropFirst(); }, {1, 2, 3, 3, 3, 4, 1}},
      {"dropFirst(3)", [](Publisher<int> p) { return p.dropFirst(3); }, {3, 3, 3, 4, 1}},
      {"dropFirst(0)", [](Publisher<int> p) { return p.dropFirst(0); }, input},
      {"removeDuplicates", [](Publisher<int> p) { return p.removeDuplicates(); }, {1, 2, 3, 4, 1}},
      {"filter then map",
       [](Publisher<int> p) { return p.filter([](int v) { return v > 2; }).map([](int v) { return -v; }); },
       {-3, -3, -3, -4}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Subject<int> subject;
    Recorder<int> rec;
    Cancellable token = c.chain(subject.publisher()).sink(rec.sink());
    for (int v : input) subject.send(v);
    EXPECT_EQ(rec.values, c.expected);
  }
}

TEST(Operators, MapChangesTheType) {
  Published<int> p(2);
  Recorder<std::string> rec;
  Cancellable token =
      p.publisher().map([](int v) { return std::string(static_cast<std::size_t>(v), 'x'); }).sink(rec.sink());
  p.assign(3);
  EXPECT_EQ(rec.values, (std::vector<std::string>{"xx", "xxx"}));
}

TEST(Operators, EachSubscriptionRunsTheChainAfresh) {
  Published<int> p(0);
  // Each sink runs the chain with its own state. For a: the replay 0 is dropped, then 1, then the
  // repeated 1 is suppressed, then 2. b subscribes when the value is 1, drops that replay, and
  // then passes the next 1 because it has no earlier value.
  auto chain = p.publisher().dropFirst().removeDuplicates();
  Recorder<int> a;
  Cancellable ta = chain.sink(a.sink());
  p.assign(1);
  Recorder<int> b;
  Cancellable tb = chain.sink(b.sink());  // its own dropFirst drops the replayed 1
  p.assign(1);
  p.assign(2);
  EXPECT_EQ(a.values, (std::vector<int>{1, 2}));
  EXPECT_EQ(b.values, (std::vector<int>{1, 2}));
}

TEST(Operators, DropFirstOnPublishedSkipsTheReplay) {
  Published<int> p(5);
  Recorder<int> rec;
  // dropFirst skips the replay of 5, and the equal assignment still gets through because nothing
  // removes duplicates here.
  Cancellable token = p.publisher().dropFirst().sink(rec.sink());
  p.assign(5);
  EXPECT_EQ(rec.values, (std::vector<int>{5}));  // the assignment, not the replay
}

TEST(Operators, CombineLatestWaitsForEveryInputThenEmitsOnEachValue) {
  Subject<int> numbers;
  Subject<std::string> words;
  Recorder<std::tuple<int, std::string>> rec;
  // Nothing is emitted until both inputs have a value. The sends 1 and 2 wait, "a" gives (2,"a"),
  // 3 gives (3,"a") and "b" gives (3,"b"). Cancelling unsubscribes from both inputs.
  Cancellable token = combineLatest(numbers.publisher(), words.publisher()).sink(rec.sink());

  numbers.send(1);
  numbers.send(2);
  EXPECT_TRUE(rec.values.empty());
  words.send("a");
  numbers.send(3);
  words.send("b");

  using T = std::tuple<int, std::string>;
  EXPECT_EQ(rec.values, (std::vector<T>{{2, "a"}, {3, "a"}, {3, "b"}}));

  token.cancel();
  numbers.send(4);
  EXPECT_EQ(rec.values.size(), 3u);
  EXPECT_EQ(numbers.subscriberCount(), 0u);
  EXPECT_EQ(words.subscriberCount(), 0u);
}

TEST(Operators, CombineLatestOfPublishedEmitsTheCurrentValuesAtOnce) {
  Model m;
  Recorder<std::tuple<int, std::string>> rec;
  // Both Published publishers replay at subscription, so (1,"a") is emitted at once.
  Cancellable token = combineLatest(m.count.publisher(), m.name.publisher()).sink(rec.sink());
  m.name.assign("b");
  using T = std::tuple<int, std::string>;
  EXPECT_EQ(rec.values, (std::vector<T>{{1, "a"}, {1, "b"}}));
}

TEST(Operators, MergeAndMergeWithInterleaveInArrivalOrder) {
  Subject<int> a;
  Subject<int> b;
  Subject<int> c;
  Recorder<int> merged;
  Recorder<int> pair;
  Cancellable tm = merge(std::vector<Publisher<int>>{a.publisher(), b.publisher(), c.publisher()}).sink(merged.sink());
  // mergeWith joins only a and b, so c's 2 never reaches pair.
  Cancellable tp = a.publisher().mergeWith(b.publisher()).sink(pair.sink());

  a.send(1);
  c.send(2);
  b.send(3);
  a.send(4);

  EXPECT_EQ(merged.values, (std::vector<int>{1, 2, 3, 4}));
  EXPECT_EQ(pair.values, (std::vector<int>{1, 3, 4}));

  tm.cancel();
  tp.cancel();
  EXPECT_EQ(a.subscriberCount() + b.subscriberCount() + c.subscriberCount(), 0u);
}

TEST(Operators, AsUnitMergesStreamsOfDifferentTypes) {
  Model m;
  int fired = 0;
  // asUnit turns int and string changes into one type so that merge can combine them. changes()
  // does not replay, so exactly the two assignments are counted.
  Cancellable token = merge(std::vector<Publisher<Unit>>{m.count.changes().asUnit(), m.name.changes().asUnit()})
                          .sink([&](Unit) { ++fired; });
  m.count.assign(2);
  m.name.assign("z");
  EXPECT_EQ(fired, 2);
}

// ---- Operators on the virtual clock ---------------------------------------------------

TEST(Operators, ReceiveOnDeliversAsynchronouslyInOrder) {
  VirtualScheduler main;
  Subject<int> subject;
  Recorder<int> rec;
  // receiveOn queues each value on the scheduler instead of calling the sink inside send.
  // runUntilIdle returns the number of tasks it ran.
  Cancellable token = subject.publisher().receiveOn(main).sink(rec.sink());

  subject.send(1);
  subject.send(2);
  subject.send(3);
  EXPECT_TRUE(rec.values.empty());  // nothing before the queue runs
  EXPECT_EQ(main.runUntilIdle(), 3u);
  EXPECT_EQ(rec.values, (std::vector<int>{1, 2, 3}));
}

TEST(Operators, ReceiveOnDropsQueuedDeliveriesAfterCancel) {
  VirtualScheduler main;
  Subject<int> subject;
  Recorder<int> rec;
  Cancellable token = subject.publisher().receiveOn(main).sink(rec.sink());
  subject.send(1);
  main.runUntilIdle();
  subject.send(2);
  subject.send(3);
  // Cancelling drops 2 and 3, which were queued but not yet run, and also removes the subscription
  // from the subject.
  token.cancel();
  main.runUntilIdle();
  EXPECT_EQ(rec.values, (std::vector<int>{1}));
  EXPECT_EQ(subject.subscriberCount(), 0u);
}

TEST(Operators, ReceiveOnCancelFromWithinADeliveryDropsTheRest) {
  VirtualScheduler main;
  Subject<int> subject;
  std::vector<int> got;
  Cancellable token;
  token = subject.publisher().receiveOn(main).sink([&](const int& v) {
    got.push_back(v);
    // Cancelling inside the first queued delivery drops 2, which is already in the queue.
    token.cancel();
  });
  subject.send(1);
  subject.send(2);
  main.runUntilIdle();
  EXPECT_EQ(got, (std::vector<int>{1}));
}

TEST(Operators, ReceiveOnCarriesValuesFromAnotherThreadInOrder) {
  VirtualScheduler main;
  Subject<int> subject;
  Recorder<int> rec;
  Cancellable token = subject.publisher().receiveOn(main).sink(rec.sink());
  std::thread producer([&] {
    for (int i = 0; i < 500; ++i) subject.send(i);
  });
  // Joining the producer before running the queue means all 500 are queued in send order.
  producer.join();
  main.runUntilIdle();
  ASSERT_EQ(rec.values.size(), 500u);
  for (int i = 0; i < 500; ++i) EXPECT_EQ(rec.values[static_cast<std::size_t>(i)], i);
}

TEST(Operators, DebounceDeliversTheLatestOnceQuietForTheInterval) {
  VirtualScheduler main;
  Subject<int> subject;
  std::vector<std::pair<int, MonoTime>> got;
  const MonoTime start = main.now();
  // Each value restarts the 50 ms quiet period. The sends are 1 at 0, 2 at 30 and 3 at 60, so only
  // 3 arrives, at 60 + 50 = 110. Then 4 is sent at 110 and arrives at 160.
  Cancellable token = subject.publisher().debounce(main, milliseconds(50)).sink([&](const int& v) {
    got.emplace_back(v, main.now());
  });

  subject.send(1);
  main.advance(milliseconds(30));
  subject.send(2);
  main.advance(milliseconds(30));
  subject.send(3);
  main.advance(milliseconds(49));
  EXPECT_TRUE(got.empty());
  main.advance(milliseconds(1));
  ASSERT_EQ(got.size(), 1u);
  EXPECT_EQ(got[0].first, 3);
  EXPECT_EQ(got[0].second, start + milliseconds(110));

  subject.send(4);
  main.advance(milliseconds(200));
  ASSERT_EQ(got.size(), 2u);
  EXPECT_EQ(got[1].first, 4);
  EXPECT_EQ(got[1].second, start + milliseconds(160));
}

TEST(Operators, DebounceDropsThePendingValueOnCancel) {
  VirtualScheduler main;
  Subject<int> subject;
  Recorder<int> rec;
  Cancellable token = subject.publisher().debounce(main, milliseconds(50)).sink(rec.sink());
  subject.send(1);
  main.advance(milliseconds(10));
  // Cancelling before the quiet period ends drops the value that was waiting.
  token.cancel();
  main.advance(milliseconds(100));
  EXPECT_TRUE(rec.values.empty());
}

TEST(Operators, ThrottleLatestSendsTheFirstAtOnceThenTheLatestPerInterval) {
  VirtualScheduler main;
  Subject<int> subject;
  std::vector<std::pair<int, Duration>> got;
  const MonoTime start = main.now();
  // The first value is delivered through the scheduler at time 0 and opens a 100 ms window. The
  // latest value sent during the window goes out when the window ends: 3 replaces 2 and arrives at
  // 100. An empty window closes, so 4 sent at 250 goes out at once, and 6 replaces 5 and arrives
  // at 350.
  Cancellable token = subject.publisher().throttleLatest(main, milliseconds(100)).sink([&](const int& v) {
    got.emplace_back(v, main.now() - start);
  });
  using P = std::pair<int, Duration>;

  subject.send(1);
  EXPECT_TRUE(got.empty());  // delivered on the scheduler, not inside send
  subject.send(2);
  main.runUntilIdle();
  EXPECT_EQ(got, (std::vector<P>{{1, Duration::zero()}}));

  main.advance(milliseconds(50));
  subject.send(3);  // replaces 2 as the latest of the window
  main.advance(milliseconds(50));
  EXPECT_EQ(got, (std::vector<P>{{1, Duration::zero()}, {3, milliseconds(100)}}));

  // A window with nothing in it closes; the next value goes out at once.
  main.advance(milliseconds(150));
  subject.send(4);
  main.runUntilIdle();
  EXPECT_EQ(got.back(), (P{4, milliseconds(250)}));

  subject.send(5);
  subject.send(6);
  main.advance(milliseconds(100));
  EXPECT_EQ(got.back(), (P{6, milliseconds(350)}));
  EXPECT_EQ(got.size(), 4u);
}

TEST(Operators, ThrottleLatestDeliversNothingAfterCancel) {
  VirtualScheduler main;
  Subject<int> subject;
  Recorder<int> rec;
  Cancellable token = subject.publisher().throttleLatest(main, milliseconds(100)).sink(rec.sink());
  subject.send(1);
  subject.send(2);
  // Cancelling discards both the value queued at once and the pending latest value.
  token.cancel();
  main.advance(milliseconds(500));
  EXPECT_TRUE(rec.values.empty());
}

TEST(Operators, ThrottleLatestFreesItsStateOnCancel) {
  VirtualScheduler main;
  Subject<std::shared_ptr<int>> subject;
  auto payload = std::make_shared<int>(1);
  std::weak_ptr<int> weak = payload;
  {
    Cancellable token = subject.publisher().throttleLatest(main, milliseconds(100)).sink([](const auto&) {});
    subject.send(payload);
    subject.send(payload);
    main.advance(milliseconds(10));
  }
  payload.reset();
  main.advance(milliseconds(1000));
  // The weak pointer can expire only if cancelling released the operator's state, including the
  // pending copy of the payload.
  EXPECT_TRUE(weak.expired());
}

}  // namespace
}  // namespace cw::test
