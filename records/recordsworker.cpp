#include "records/recordsworker.hpp"

#include <QMetaObject>
#include <memory>

namespace daon {

RecordsWorker::RecordsWorker(QString dataDir, QObject *parent)
    : QObject(parent), dataDir_(std::move(dataDir)) {
  // One job at a time: a second import waits for the first instead of for its lock.
  pool_.setMaxThreadCount(1);
}

RecordsWorker::~RecordsWorker() {
  pool_.waitForDone();
}

void RecordsWorker::indexQuietly(RecordStore &store) noexcept {
  try {
    store.ensureIndex();
  } catch (...) {
  }
}

void RecordsWorker::run(Job job, Done done) {
  auto merged = std::make_shared<MergeResult>();
  post([job = std::move(job), merged](RecordStore &store) { *merged = job(store); },
       [merged, done = std::move(done)](const QString &error) {
         Outcome out;
         out.error = error;
         if (out.ok()) out.merged = std::move(*merged);
         done(out);
       });
}

void RecordsWorker::post(Work work, Finished finished) {
  enqueue(
      [work = std::move(work)](const QString &dir, SkyKind terms,
                               std::optional<LunarMonths> months) {
        Skies skies;
        // A connection of this thread's own, closed when the job ends. The program's own
        // connection checked the database when it opened it.
        RecordStore store(dir, skies.sky(terms, months), RecordStore::OpenCheck::None);
        work(store);
      },
      std::move(finished));
}

void RecordsWorker::postWithoutStore(PlainWork work, Finished finished) {
  enqueue(
      [work = std::move(work)](const QString &, SkyKind, std::optional<LunarMonths>) { work(); },
      std::move(finished));
}

void RecordsWorker::enqueue(
    std::function<void(const QString &, SkyKind, std::optional<LunarMonths>)> work,
    Finished finished) {
  ++pending_;
  pool_.start([this, dir = dataDir_, terms = terms_, months = months_, work = std::move(work),
               finished = std::move(finished)] {
    QString error;
    try {
      work(dir, terms, months);
    } catch (const RecordsError &e) {
      error = e.message();
    } catch (const std::exception &e) {
      error = QString::fromUtf8(e.what());
    } catch (...) {
      error = QStringLiteral("알 수 없는 오류로 처리하지 못했습니다.");
    }
    // The worker outlives this job (its destructor waits for it), so it may be posted to; the
    // call is dropped if the worker goes before its thread reaches it.
    QMetaObject::invokeMethod(
        this,
        [this, finished, error] {
          --pending_;
          finished(error);
        },
        Qt::QueuedConnection);
  });
}

} // namespace daon
