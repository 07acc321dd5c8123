/*
 * Decides which grid blocks each process evaluates and which it keeps as copies, and moves their
 * per-cell values over MPI as raw bytes. One static partition holds the result; allow_spread opens
 * it, and refresh rebuilds it when the Jacobian's layout or the block count changes. Each process
 * works out the lists of all processes from its own grid data, so both ends of a message know its
 * cells and order and no cell numbers are sent. While the partition is inactive, moves return at
 * once and reductions give back the caller's own value. With it active, the processes must reach
 * the collective calls in the same order.
 */
#include "linear/block_partition.hpp"

#include <petscsys.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "common/stop.hpp"
#include "linear/comm.hpp"
#include "linear/fdjr_type.hpp"
#include "linear/solver_common.hpp"

namespace fimres::partition {

namespace {

// One other process and the cells that go to it and come from it, in
// ascending cell order on both sides.
struct Peer {
  int rank = 0;
  std::vector<int> send_cells;  // this process's own cells the peer holds
  std::vector<int> recv_cells;  // the peer's own cells this process holds
};

struct Partition {
  bool allowed = false;
  bool active = false;
  // What the partition was last made for: the Jacobian's layout (its well
  // set) and the grid's size.
  bool checked = false;
  std::uint64_t layout = 0;
  int nb = 0;
  std::vector<char> own;   // (nb) this process evaluates block b − 1
  std::vector<char> held;  // (nb) this process holds block b − 1
  std::vector<Peer> peers;
  // Rank 0: the own cells of every process (index = rank), for the gather.
  std::vector<std::vector<int>> cells_of_rank;
  // (n) the rows of the main system this process takes in a measure, and
  // the system they were made for (its order and rows per block).
  std::vector<char> rows;
  std::vector<int> row_runs;  // the same rows as runs (first, last), 1-based
  int rows_n = 0;
  int rows_neq = 0;
};

// The state shared by the functions below. Views from main_rows_view point into its vectors, so
// rebuilding or resetting it ends their use.
Partition partition;

constexpr int exchange_tag = 4243;
constexpr int gather_tag = 4244;

void check(int mpi_status, const char* call) {
  if (mpi_status != MPI_SUCCESS) {
    stop_run(exit_run_failed, std::string(" MPI call ") + call + " failed with code " +
                                  std::to_string(mpi_status));
  }
}

// Blocks (positions 0..nb−1) process q holds: its own, every block within
// two faces of them, and every perforated block.
std::vector<char> held_by(int q, const std::vector<int>& owner) {
  // The owner list is 0-based while nbface, idbp and their results count blocks from 1, hence the
  // shifts by one below.
  const auto& st = fdjr_type::state;
  const int nb = st.nb;
  std::vector<char> held(static_cast<std::size_t>(nb), 0);
  std::vector<int> front;
  for (int b = 0; b < nb; ++b) {
    if (owner[b] != q) continue;
    held[b] = 1;
    front.push_back(b);
  }
  // Each pass goes one face outwards from the blocks the last pass added. In a single line of
  // blocks with 0 and 1 owned, the first pass adds 2 and the second adds 3.
  for (int layer = 1; layer <= 2; ++layer) {
    std::vector<int> next;
    for (const int b : front) {
      for (int f = 1; f <= 6; ++f) {
        const int m = st.nbface(f, b + 1);
        // A neighbour number outside 1..nb is no block. Skipping blocks already held keeps each
        // block from entering the front twice.
        if (m < 1 || m > nb || held[m - 1]) continue;
        held[m - 1] = 1;
        next.push_back(m - 1);
      }
    }
    front.swap(next);
  }
  if (st.id_allocated) {
    for (int w = 1; w <= st.nw; ++w) {
      for (int j = 1; j <= st.nbpw(w); ++j) held[st.idbp(w, j) - 1] = 1;
    }
  }
  return held;
}

bool spread_possible() {
  const auto& st = fdjr_type::state;
  // The order matters: the cheap flags come first, and the matrix shape is tested before its neq
  // is used to ask for the block format.
  return partition.allowed && comm::active() && comm::size() > 1 && st.direct_assembly && st.nb > 0 &&
         st.nbface.allocated() && solver::has_block_shape(st.mymain) &&
         solver::block_format_wanted(st.mymain.neq);
}

// The rows of the main system this process takes: its own blocks' rows,
// and on rank 0 the wells' rows after every block's.
void make_rows() {
  const auto& main = fdjr_type::state.mymain;
  Partition& p = partition;
  const int nb = p.nb;
  p.rows_n = main.n;
  p.rows_neq = main.neq;
  p.rows.assign(static_cast<std::size_t>(std::max(main.n, 0)), 0);
  for (int r = 0; r < main.n; ++r) {
    // Integer division finds the row's block. With neq = 4 and nb = 10, rows 0 to 39 give blocks 0
    // to 9, and row 40 gives 10, which is not below nb and so counts as a well row.
    const int b = main.neq > 0 ? r / main.neq : nb;
    p.rows[r] = b < nb ? p.own[static_cast<std::size_t>(b)] : (comm::rank() == 0 ? 1 : 0);
  }
  p.row_runs.clear();
  for (int r = 0; r < main.n; ++r) {
    if (p.rows[r] == 0) continue;
    // The last run's end is 1-based, so it equals the 0-based r exactly when the row before r was
    // taken. Rows 0, 1, 2 and 5 give the runs (1, 3) and (6, 6).
    if (!p.row_runs.empty() && p.row_runs.back() == r) {
      p.row_runs.back() = r + 1;
    } else {
      p.row_runs.push_back(r + 1);
      p.row_runs.push_back(r + 1);
    }
  }
}

void make_partition() {
  const auto& st = fdjr_type::state;
  Partition& p = partition;
  const int nb = st.nb;
  const int processes = comm::size();
  const int me = comm::rank();
  // The block matrix numbers its rows from the same columns_of split, so the blocks evaluated here
  // are those whose rows this process owns. A different split here would break that match.
  const solver::Columns columns = solver::columns_of(solver::jacobian_shape(st.mymain), processes);
  const std::vector<int>& owner = columns.owner;

  std::vector<std::vector<char>> held(static_cast<std::size_t>(processes));
  // The held blocks of every process are needed, not just this one's: they tell which of its own
  // cells each peer expects.
  for (int q = 0; q < processes; ++q) held[q] = held_by(q, owner);
  p.own.assign(static_cast<std::size_t>(nb), 0);
  for (int b = 0; b < nb; ++b) p.own[b] = owner[b] == me ? 1 : 0;
  p.held = held[me];
  p.peers.clear();
  for (int q = 0; q < processes; ++q) {
    if (q == me) continue;
    Peer peer;
    peer.rank = q;
    for (int b = 0; b < nb; ++b) {
      // The peer applies this same test, with the roles swapped, to build its recv_cells. Both
      // walk b upwards, so the two lists agree in length and order, which pack and unpack depend
      // on.
      if (owner[b] == me && held[q][b]) peer.send_cells.push_back(st.idv(b + 1));
      if (owner[b] == q && p.held[b]) peer.recv_cells.push_back(st.idv(b + 1));
    }
    if (!peer.send_cells.empty() || !peer.recv_cells.empty()) p.peers.push_back(std::move(peer));
  }
  p.cells_of_rank.assign(static_cast<std::size_t>(processes), {});
  for (int b = 0; b < nb; ++b) p.cells_of_rank[owner[b]].push_back(st.idv(b + 1));
}

std::size_t bytes_per_cell(std::span<const CellField> fields) {
  std::size_t bytes = 0;
  for (const CellField& f : fields) bytes += f.bytes_per_cell;
  return bytes;
}

// Turns a cell number into an address after a range check: with first_cell = 0 and cells = 12,
// cells 0 to 11 pass and 12 stops the run.
const std::byte* at(const CellField& f, int cell) {
  if (cell < f.first_cell || cell >= f.first_cell + f.cells) {
    stop_run(exit_run_failed, " Block exchange: cell " + std::to_string(cell) + " lies outside a per-cell array.");
  }
  return f.base + static_cast<std::size_t>(cell - f.first_cell) * f.bytes_per_cell;
}

// Lays the buffer out cell by cell and, within a cell, field by field, without any header. unpack
// must walk the same cells and fields in the same order.
void pack(std::span<const CellField> fields, const std::vector<int>& cells, std::vector<std::byte>& buffer) {
  buffer.resize(cells.size() * bytes_per_cell(fields));
  std::byte* out = buffer.data();
  for (const int c : cells) {
    for (const CellField& f : fields) {
      // An array that is not allocated arrives as a field of 0 cells, for which at() would stop
      // the run, so it is passed over first.
      if (f.bytes_per_cell == 0) continue;
      std::memcpy(out, at(f, c), f.bytes_per_cell);
      out += f.bytes_per_cell;
    }
  }
}

void unpack(std::span<const CellField> fields, const std::vector<int>& cells, const std::vector<std::byte>& buffer) {
  const std::byte* in = buffer.data();
  for (const int c : cells) {
    for (const CellField& f : fields) {
      if (f.bytes_per_cell == 0) continue;
      std::memcpy(const_cast<std::byte*>(at(f, c)), in, f.bytes_per_cell);
      in += f.bytes_per_cell;
    }
  }
}

// MPI takes its counts as int, so a larger byte count would not survive the conversion.
int message_size(std::size_t bytes) {
  if (bytes > static_cast<std::size_t>(INT32_MAX)) {
    stop_run(exit_run_failed, " Block exchange: a message of more than 2 GiB.");
  }
  return static_cast<int>(bytes);
}

}  // namespace

void allow_spread(bool allowed) {
  // Starting afresh also clears `checked`, so the refresh below cannot return early and takes up
  // the new flag.
  partition = Partition{};
  partition.allowed = allowed;
  refresh();
}

void refresh() {
  const auto& st = fdjr_type::state;
  Partition& p = partition;
  // Only the layout and the block count are compared, which keeps repeated calls cheap.
  if (p.checked && p.layout == st.mymain.layout && p.nb == st.nb) return;
  p.checked = true;
  p.layout = st.mymain.layout;
  p.nb = st.nb;
  p.active = spread_possible();
  p.rows.clear();
  // No system has order −1, so the next main_rows_view finds the rows out of date and makes them
  // again.
  p.rows_n = -1;
  if (p.active) make_partition();
}

void reset() { partition = Partition{}; }

bool spread() { return partition.active; }

// b counts from 1. Without a spread `own` may be empty, so the active test has to come before the
// lookup.
bool evaluates(int b) { return !partition.active || partition.own[static_cast<std::size_t>(b - 1)] != 0; }

bool holds(int b) { return !partition.active || partition.held[static_cast<std::size_t>(b - 1)] != 0; }

// Posts all receives, then packs and posts all sends, and waits for both together, so no pair of
// processes can block each other. All processes must pass the same fields in the same order,
// because each works out the message sizes from its own list.
void exchange(std::span<const CellField> fields) {
  if (!partition.active) return;
  const std::size_t per_cell = bytes_per_cell(fields);
  if (per_cell == 0) return;
  const auto& peers = partition.peers;
  std::vector<std::vector<std::byte>> in(peers.size()), out(peers.size());
  std::vector<MPI_Request> requests;
  requests.reserve(2 * peers.size());
  for (std::size_t k = 0; k < peers.size(); ++k) {
    if (peers[k].recv_cells.empty()) continue;
    in[k].resize(peers[k].recv_cells.size() * per_cell);
    requests.push_back(MPI_REQUEST_NULL);
    check(MPI_Irecv(in[k].data(), message_size(in[k].size()), MPI_BYTE, peers[k].rank, exchange_tag,
                    PETSC_COMM_WORLD, &requests.back()),
          "MPI_Irecv");
  }
  for (std::size_t k = 0; k < peers.size(); ++k) {
    if (peers[k].send_cells.empty()) continue;
    pack(fields, peers[k].send_cells, out[k]);
    requests.push_back(MPI_REQUEST_NULL);
    check(MPI_Isend(out[k].data(), message_size(out[k].size()), MPI_BYTE, peers[k].rank, exchange_tag,
                    PETSC_COMM_WORLD, &requests.back()),
          "MPI_Isend");
  }
  // The buffers in `in` and `out` belong to MPI until this returns; none may be resized, read or
  // freed earlier.
  check(MPI_Waitall(static_cast<int>(requests.size()), requests.data(), MPI_STATUSES_IGNORE), "MPI_Waitall");
  for (std::size_t k = 0; k < peers.size(); ++k) {
    if (!peers[k].recv_cells.empty()) unpack(fields, peers[k].recv_cells, in[k]);
  }
}

void gather_on_rank0(std::span<const CellField> fields) {
  if (!partition.active) return;
  const std::size_t per_cell = bytes_per_cell(fields);
  if (per_cell == 0) return;
  const int me = comm::rank();
  const auto& cells = partition.cells_of_rank;
  // A process that owns no cells still sends its empty message, since rank 0 waits for one from
  // every other rank.
  if (me != 0) {
    std::vector<std::byte> out;
    pack(fields, cells[static_cast<std::size_t>(me)], out);
    check(MPI_Send(out.data(), message_size(out.size()), MPI_BYTE, 0, gather_tag, PETSC_COMM_WORLD), "MPI_Send");
    return;
  }
  // Starts at 1 because rank 0's own values are already in place.
  for (std::size_t q = 1; q < cells.size(); ++q) {
    std::vector<std::byte> in(cells[q].size() * per_cell);
    check(MPI_Recv(in.data(), message_size(in.size()), MPI_BYTE, static_cast<int>(q), gather_tag, PETSC_COMM_WORLD,
                   MPI_STATUS_IGNORE),
          "MPI_Recv");
    unpack(fields, cells[q], in);
  }
}

void sum_over_processes(std::span<double> partials) {
  if (!partition.active || partials.empty()) return;
  const int processes = comm::size();
  const int n = static_cast<int>(partials.size());
  std::vector<double> all(static_cast<std::size_t>(n) * processes);
  // The partial sums are gathered rather than reduced by MPI because a floating-point sum depends
  // on the order of its terms. Process q's entry i lands at q·n + i: with n = 3, entry 1 of two
  // processes is all[1] + all[4].
  check(MPI_Allgather(partials.data(), n, MPI_DOUBLE, all.data(), n, MPI_DOUBLE, PETSC_COMM_WORLD),
        "MPI_Allgather");
  // In rank order, so that every process adds the same numbers the same way.
  for (int i = 0; i < n; ++i) {
    double total = 0.0;
    for (int q = 0; q < processes; ++q) total += all[static_cast<std::size_t>(q) * n + i];
    partials[static_cast<std::size_t>(i)] = total;
  }
}

double sum_over_processes(double partial) {
  sum_over_processes(std::span<double>(&partial, 1));
  return partial;
}

int sum_over_processes(int partial) {
  if (!partition.active) return partial;
  int total = 0;
  // Integer addition gives the same result in any order, so a plain reduction is enough here.
  check(MPI_Allreduce(&partial, &total, 1, MPI_INT, MPI_SUM, PETSC_COMM_WORLD), "MPI_Allreduce");
  return total;
}

int process_count() {
  return partition.active ? comm::size() : 1;
}

void gather_from_every_process(const void* mine, std::size_t bytes, void* all) {
  if (!partition.active) {
    std::memcpy(all, mine, bytes);
    return;
  }
  // Each process must pass the same byte count; join_over_processes takes parts of differing
  // length.
  const int size = message_size(bytes);
  check(MPI_Allgather(mine, size, MPI_BYTE, all, size, MPI_BYTE, PETSC_COMM_WORLD),
        "MPI_Allgather");
}

std::vector<std::byte> join_over_processes(const void* mine, std::size_t bytes) {
  const auto* first = static_cast<const std::byte*>(mine);
  if (!partition.active) return std::vector<std::byte>(first, first + bytes);
  const int processes = comm::size();
  const int size = message_size(bytes);
  std::vector<int> sizes(static_cast<std::size_t>(processes), 0);
  // The lengths go round first, so that each process can size the result and place each part in
  // it.
  check(MPI_Allgather(&size, 1, MPI_INT, sizes.data(), 1, MPI_INT, PETSC_COMM_WORLD), "MPI_Allgather");
  std::vector<int> starts(sizes.size(), 0);
  std::size_t total = 0;
  for (std::size_t q = 0; q < sizes.size(); ++q) {
    // A part starts where the ones before it end: sizes 8, 0 and 16 give starts 0, 8 and 8 and a
    // total of 24.
    starts[q] = message_size(total);
    total += static_cast<std::size_t>(sizes[q]);
  }
  // Called only for its check: the loop tested each start, but not the total with the last part
  // added.
  message_size(total);
  std::vector<std::byte> all(total);
  check(MPI_Allgatherv(mine, size, MPI_BYTE, all.data(), sizes.data(), starts.data(), MPI_BYTE,
                       PETSC_COMM_WORLD),
        "MPI_Allgatherv");
  return all;
}

StridedView main_rows_view(const Array<double, 1>& v, int first, int size, int stride) {
  // An empty view returns before v(first) is touched, as that element need not exist.
  if (size <= 0) return StridedView{nullptr, 0, stride};
  StridedView view{&v(first), size, stride};
  if (!partition.active) return view;
  const auto& main = fdjr_type::state.mymain;
  Partition& p = partition;
  // The rows are made on first use and again when the system's order or rows per block differ from
  // those they were made for.
  if (p.rows_n != main.n || p.rows_neq != main.neq ||
      p.rows.size() != static_cast<std::size_t>(main.n))
    make_rows();
  // The last row the view reaches: first = 2, size = 3 and stride = 4 give row 10.
  const int last = first + (size - 1) * stride;
  if (first < 1 || last > main.n ||
      static_cast<std::size_t>(v.size()) < static_cast<std::size_t>(last)) {
    stop_run(exit_run_failed, " Block partition: a view of rows " + std::to_string(first) + " to " +
                                  std::to_string(last) + " of a main system of " +
                                  std::to_string(main.n) + " rows.");
  }
  // `taken` starts at the view's first row, whereas the runs cover the whole system in 1-based
  // rows; first_row links the two.
  view.taken = &p.rows[static_cast<std::size_t>(first - 1)];
  view.taken_runs = &p.row_runs;
  view.first_row = first;
  view.parts = &parts_over_processes;
  return view;
}

int min_over_processes(int value) {
  if (!partition.active) return value;
  int lowest = value;
  check(MPI_Allreduce(&value, &lowest, 1, MPI_INT, MPI_MIN, PETSC_COMM_WORLD), "MPI_Allreduce");
  return lowest;
}

}  // namespace fimres::partition
