// Work on the records that may take a while (a record file's import, a phone's push) done on a
// thread of its own with a connection of its own to the database, so that the thread that serves
// the windows, the web pages and the phone link goes on answering meanwhile. The result comes
// back on the thread that owns the worker, through its event loop.
#pragma once

#include <QObject>
#include <QString>
#include <QThreadPool>
#include <functional>

#include "calendar/precise_sky.hpp"
#include "records/recordstore.hpp"

namespace daon {

class RecordsWorker : public QObject {
  Q_OBJECT
public:
  // What a job did: its merge, or why it failed (a failed job changed nothing).
  struct Outcome {
    MergeResult merged;
    QString error; // null when the job succeeded
    bool ok() const { return error.isNull(); }
  };
  using Job = std::function<MergeResult(RecordStore &)>;
  using Done = std::function<void(const Outcome &)>;
  // Any other work on the records (reading the book, saving a chart): what it makes it keeps in
  // what it captured; `Finished` gets the error, null when the work went through.
  using Work = std::function<void(RecordStore &)>;
  using Finished = std::function<void(const QString &error)>;

  // The records of DATA_DIR/DAON.s3db.
  explicit RecordsWorker(QString dataDir, QObject *parent = nullptr);
  // Waits for the job under way (a few seconds at most: the database's busy wait); the results
  // of jobs not yet handed back are dropped, what they stored stays.
  ~RecordsWorker() override;

  // Runs `job` on the worker's thread, after the jobs before it, with a store opened for it;
  // then `done` on this object's thread. A RecordsError (or any exception) becomes the error.
  void run(Job job, Done done);
  // The same for work that is not a merge.
  void post(Work work, Finished finished);
  // Work that opens the database itself, or not at all (a backup, a restore over a damaged
  // database), in the same queue: after the jobs before it, before the ones after it.
  using PlainWork = std::function<void()>;
  void postWithoutStore(PlainWork work, Finished finished);
  // Jobs whose `done` has not been called yet.
  int pending() const { return pending_; }
  // The sky the program charts under, for the search index a job brings up to date: each job
  // makes that sky of its own (a sky's cache is not shared between threads).
  void setSky(SkyKind terms, std::optional<LunarMonths> months) {
    terms_ = terms;
    months_ = months;
  }

  // For a job that added rows: brings the search index up to date on the worker's thread too, so
  // that the list showing the new rows does not compute it on its own. A failure undoes nothing
  // (whoever reads the book next computes what is missing).
  static void indexQuietly(RecordStore &store) noexcept;

private:
  void enqueue(std::function<void(const QString &dir, SkyKind, std::optional<LunarMonths>)> work,
               Finished finished);
  QString dataDir_;
  SkyKind terms_ = SkyKind::Mean;
  std::optional<LunarMonths> months_;
  QThreadPool pool_;
  int pending_ = 0;
};

} // namespace daon
