#include "records/recordsworker.hpp"

#include <QMetaObject>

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
  ++pending_;
  pool_.start([this, dir = dataDir_, terms = terms_, months = months_, job = std::move(job),
               done = std::move(done)] {
    Outcome out;
    try {
      Skies skies;
      // A connection of this thread's own, closed when the job ends.
      RecordStore store(dir, skies.sky(terms, months));
      out.merged = job(store);
    } catch (const RecordsError &e) {
      out.error = e.message();
    } catch (const std::exception &e) {
      out.error = QString::fromUtf8(e.what());
    } catch (...) {
      out.error = QStringLiteral("알 수 없는 오류로 처리하지 못했습니다.");
    }
    // The worker outlives this job (its destructor waits for it), so it may be posted to; the
    // call is dropped if the worker goes before its thread reaches it.
    QMetaObject::invokeMethod(
        this,
        [this, done, out = std::move(out)] {
          --pending_;
          done(out);
        },
        Qt::QueuedConnection);
  });
}

} // namespace daon
