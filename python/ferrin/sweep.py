"""Parameter sweeps: one problem per parameter set, solved side by side in
processes of this machine or on a Dask distributed cluster."""

import ast
import concurrent.futures
import contextlib
import itertools
import multiprocessing
import os
import pickle
import sys
import sysconfig
import time
import traceback
from typing import Any, Callable, Dict, Iterable, List, Optional

try:  # pickles lambdas and functions of __main__ by value; comes with dask
    import cloudpickle as _pickler
except ImportError:  # pragma: no cover - plain pickle: module-level functions only
    _pickler = pickle


def grid(**axes) -> List[Dict[str, Any]]:
    """Every combination of the given values: grid(a=[1, 2], h=[3, 4])
    gives four parameter sets, the last axis varying fastest."""
    names = list(axes)
    return [dict(zip(names, values)) for values in itertools.product(*(axes[n] for n in names))]


def _message(error: BaseException) -> str:
    text = str(error).strip()
    return "%s: %s" % (type(error).__name__, text) if text else type(error).__name__


class SweepInterrupted(KeyboardInterrupt):
    """Raised by `sweep` when the caller is interrupted (Ctrl-C): the pool
    is stopped and `rows` holds one row per set, in order, those solved
    before the interruption as `sweep` returns them and the others failed
    rows with the error "interrupted before the set was solved"."""

    def __init__(self, rows):
        super().__init__("the sweep was interrupted: %d of %d sets solved"
                         % (sum(1 for row in rows if row["error"] is None), len(rows)))
        self.rows = rows


INTERRUPTED = "interrupted before the set was solved"


def solve_set(make_problem: Callable, parameters: Dict[str, Any], threads: int = 1,
              extract: Optional[Callable] = None) -> Dict[str, Any]:
    """One row of a sweep: make_problem(**parameters) solved on `threads`
    threads, and extract(solution) in "value" when given. A failure (of
    make_problem, the solve or extract) is reported in the row's "error",
    never raised; in a worker of a sweep that holds for anything raised,
    SystemExit and KeyboardInterrupt as well (see _solve_pickled)."""
    from . import solve  # the package is imported in the worker by now
    start = time.perf_counter()
    row = _row(parameters, extract is not None)
    try:
        solution = solve(make_problem(**parameters), threads=threads)
        row["max_stress"] = solution.max_stress
        row["charges"] = list(solution.charges)
        if extract is not None:
            row["value"] = extract(solution)
    except Exception as error:  # every failure belongs to its row
        _fail(row, error)
    row["seconds"] = time.perf_counter() - start
    return row


def _fail(row, error: BaseException):
    row["max_stress"] = row["charges"] = None
    if "value" in row:
        row["value"] = None
    row["error"] = _message(error)
    if not hasattr(error, "echo"):  # not a refusal of the solver: keep where it happened
        row["traceback"] = traceback.format_exc()


def _installed(module) -> bool:
    """A module of Python's own library or of an installed package, which
    every worker imports from its own installation."""
    path = getattr(module, "__file__", None)
    if not path:
        return True  # built in
    path = os.path.realpath(path)
    roots = {sysconfig.get_paths()[k] for k in ("stdlib", "platstdlib", "purelib", "platlib")}
    return any(path.startswith(os.path.realpath(r) + os.sep) for r in roots if r) or "-packages" + os.sep in path


@contextlib.contextmanager
def _by_value(functions):
    """The modules that define the given functions pickled by value while
    inside: a maker in the user's own module (imported from the script's
    directory, a notebook's folder) reaches workers that cannot import it.
    ferrin itself and installed packages stay by reference."""
    registered = []
    if _pickler is not pickle:
        for f in functions:
            name = getattr(f, "__module__", None)
            module = sys.modules.get(name) if name else None
            if module is None or name == "__main__" or name.split(".")[0] == "ferrin" or _installed(module):
                continue
            try:
                _pickler.register_pickle_by_value(module)
                registered.append(module)
            except (ValueError, AttributeError):  # an old cloudpickle, a module it will not take
                pass
    try:
        yield
    finally:
        for module in registered:
            _pickler.unregister_pickle_by_value(module)


def _check_main_guard():
    """Refuses a sweep started at the top level of a script without the
    `if __name__ == "__main__":` guard: each worker process imports the
    script and would sweep again (and die) instead of solving its set."""
    main = sys.modules.get("__main__")
    if main is not None and getattr(main, "__name__", "") == "__mp_main__":
        raise RuntimeError("ferrin.sweep was called while a worker process imported the script: guard the "
                           "sweep with if __name__ == \"__main__\":")
    path = getattr(main, "__file__", None)
    if not path or not path.endswith(".py") or not os.path.isfile(path):
        return  # an interactive session, a notebook, python -c
    try:
        with open(path, encoding="utf-8") as f:
            tree = ast.parse(f.read())
    except (OSError, SyntaxError, ValueError):
        return
    for node in tree.body:
        if isinstance(node, ast.If) and "__name__" in ast.dump(node.test):
            return
    raise RuntimeError("%s has no if __name__ == \"__main__\": guard. The sweep's worker processes import the "
                       "script, and without the guard each would run the sweep again instead of solving its set: "
                       "put the script's work under the guard." % path)


def _row(parameters, with_value: bool, error=None):
    """The shape of every row: every key present, None where there is no
    value (seconds: None for a set that was never run to its end)."""
    row = {"parameters": dict(parameters), "max_stress": None, "charges": None, "seconds": None, "error": error,
           "traceback": None}
    if with_value:
        row["value"] = None
    return row


def _solve_pickled(pickled: bytes, parameters, threads, with_value):
    """The task of a worker. Whatever the set raises is its row's error, also
    SystemExit (a make_problem that calls sys.exit) and KeyboardInterrupt:
    a set must never end the worker or, sent back, the caller's sweep."""
    try:
        make_problem, extract = _pickler.loads(pickled)
    except BaseException as error:
        return _row(parameters, with_value, "the problem maker could not be unpickled in the worker: " +
                    _message(error))
    start = time.perf_counter()
    try:
        return solve_set(make_problem, parameters, threads, extract)
    except BaseException as error:
        row = _row(parameters, with_value)
        _fail(row, error)
        row["seconds"] = time.perf_counter() - start
        return row


def _local_processes() -> int:
    try:
        return len(os.sched_getaffinity(0))
    except AttributeError:  # pragma: no cover
        return os.cpu_count() or 1


def _stop_pool(pool):
    """Stops a pool at once: the sets not started are dropped and the worker
    processes ended, also those in the middle of a long solve."""
    # The workers, before shutdown forgets them.
    processes = list((getattr(pool, "_processes", None) or {}).values())
    pool.shutdown(wait=False, cancel_futures=True)
    for process in processes:
        try:
            process.terminate()
        except Exception:  # pragma: no cover - already gone
            pass


def _run_in_pool(pickled, sets, indices, processes, threads, rows, with_value, stopping):
    """Solves the sets of `indices` in one pool; returns those lost when a
    worker process died (a crash, a kill) and took the pool with it. The
    caller's interruption (KeyboardInterrupt) stops the pool and is raised
    on; `stopping` (an Event) stops it from another thread."""
    # forkserver, not fork: a process forked after OpenMP has run in the
    # parent can hang in its thread pool.
    context = multiprocessing.get_context("forkserver")
    lost = []
    pool = concurrent.futures.ProcessPoolExecutor(max_workers=processes, mp_context=context)
    try:
        futures = {pool.submit(_solve_pickled, pickled, sets[k], threads, with_value): k for k in indices}
        pending = set(futures)
        while pending and not stopping.is_set():
            done, pending = concurrent.futures.wait(pending, timeout=0.2,
                                                    return_when=concurrent.futures.FIRST_COMPLETED)
            for future in done:
                k = futures[future]
                try:
                    rows[k] = future.result()
                except concurrent.futures.process.BrokenProcessPool:
                    lost.append(k)
                except concurrent.futures.CancelledError:
                    pass
                except Exception as error:  # the set or its row could not be sent
                    rows[k] = _row(sets[k], with_value, "the worker process failed: " + _message(error))
    except BaseException:
        stopping.set()
        _stop_pool(pool)
        raise
    if stopping.is_set():
        _stop_pool(pool)
    else:
        pool.shutdown(wait=True)
    return lost


def _interrupted(sets, rows, with_value):
    return [row if row is not None else _row(sets[k], with_value, INTERRUPTED) for k, row in enumerate(rows)]


def _sweep_local(pickled, sets, processes, threads, with_value):
    import threading

    rows: List[Optional[Dict[str, Any]]] = [None] * len(sets)
    stopping = threading.Event()
    try:
        lost = _run_in_pool(pickled, sets, range(len(sets)), processes, threads, rows, with_value, stopping)
        if lost:
            # A dying worker breaks the whole pool, and which set killed it is
            # not known: every set it lost runs again in a process of its own,
            # so that only the set that kills its process fails.
            def alone(k):
                if _run_in_pool(pickled, sets, [k], 1, threads, rows, with_value, stopping) and not stopping.is_set():
                    rows[k] = _row(sets[k], with_value, "the worker process died solving this set (a crash or a kill)")
            with concurrent.futures.ThreadPoolExecutor(max_workers=processes) as again:
                retried = [again.submit(alone, k) for k in sorted(lost)]
                try:
                    for future in retried:
                        while True:
                            try:
                                future.result(timeout=0.2)
                                break
                            except concurrent.futures.TimeoutError:
                                continue
                except BaseException:
                    stopping.set()
                    raise
    except KeyboardInterrupt:
        raise SweepInterrupted(_interrupted(sets, rows, with_value)) from None
    return rows


def _sweep_dask(pickled, sets, client, threads, with_value):
    from distributed import Client  # only when asked for

    own_client = None
    if isinstance(client, str):
        own_client = client = Client(client)
    rows: List[Optional[Dict[str, Any]]] = [None] * len(sets)
    futures = []
    try:
        futures = [client.submit(_solve_pickled, pickled, p, threads, with_value, pure=False) for p in sets]
        for k, future in enumerate(futures):
            try:
                rows[k] = future.result()
            except Exception as error:  # a worker lost, a task that could not run
                rows[k] = _row(sets[k], with_value, "the cluster could not run the set: " + _message(error))
        return rows
    except KeyboardInterrupt:
        try:
            client.cancel(futures)
        except Exception:  # pragma: no cover - the cluster is gone as well
            pass
        raise SweepInterrupted(_interrupted(sets, rows, with_value)) from None
    finally:
        if own_client is not None:
            own_client.close()


def sweep(make_problem: Callable[..., Any], parameters: Iterable[Dict[str, Any]], client=None,
          processes: Optional[int] = None, threads: int = 1,
          extract: Optional[Callable] = None) -> List[Dict[str, Any]]:
    """Solves make_problem(**set) for every parameter set and returns one
    row per set, in the order of `parameters`: a dict with "parameters",
    "max_stress" (a MaxStress, None on failure), "charges" (complex pC per
    boundary, None on failure), "seconds" (the time of making and solving
    the problem; None for a set that never ran to its end), "error" (the
    message of a set that failed, else None) and "traceback" (where a
    failure other than the solver's refusal happened, else None), and with
    `extract` a "value": extract(solution), computed in the worker (say the
    highest stress of one boundary; None on failure). Every row has every
    key. A failed set never stops the others, whatever it raises (SystemExit
    and KeyboardInterrupt in a worker included).

    Interrupted (Ctrl-C), the sweep stops its pool (or cancels its tasks on
    the cluster) and raises SweepInterrupted, a KeyboardInterrupt whose
    `rows` holds the rows solved so far and, for the other sets, rows with
    the error "interrupted before the set was solved".

    client=None: processes of this machine (`processes` of them, by default
    one per core), each solving on `threads` threads. client: a
    dask.distributed Client, or the address of a scheduler
    ("tcp://host:8786"), to solve the sets on the cluster's workers, each
    of which must be able to import ferrin.

    make_problem and extract are sent to the workers by cloudpickle (which
    comes with dask): a module-level function, a lambda or a closure will
    do, as long as what it refers to can be pickled. Functions of the
    user's own modules (not installed packages) travel by value, so the
    workers need not be able to import them. A script that sweeps on this
    machine must guard its work with `if __name__ == "__main__":` (the
    worker processes import it); a script without the guard is refused
    with RuntimeError before any set is sent."""
    sets = [dict(p) for p in parameters]
    if not sets:
        return []
    with _by_value([make_problem, extract]):
        pickled = _pickler.dumps((make_problem, extract))
    with_value = extract is not None
    if client is not None:
        return _sweep_dask(pickled, sets, client, threads, with_value)
    _check_main_guard()
    count = processes or _local_processes()
    return _sweep_local(pickled, sets, max(1, min(count, len(sets))), threads, with_value)
