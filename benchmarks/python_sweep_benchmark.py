#!/usr/bin/env python3
"""Sweep throughput of the Python interface: problems per second on a
500-node problem (a sphere above the plane, one arc of 499 elements, its
height varied), solved one at a time in this process (on one thread and on
every core) and as sweeps on every core: processes of this machine and a
Dask LocalCluster on the loopback address (one single-threaded worker
process per core).

    PYTHONPATH=build/rel/python /usr/bin/python3 benchmarks/python_sweep_benchmark.py [--sets 60] [--workers N]
"""

import argparse
import os
import time

import ferrin

ELEMENTS = 499  # 500 nodes


def sphere(height):
    problem = ferrin.Problem("dc", "axisymmetric")
    problem.add_conductor(100.0).arc(0.0, height, 1.0, 1.0, -90.0, 90.0, ELEMENTS)
    return problem


def timed(label, sets, work):
    start = time.perf_counter()
    rows = work()
    seconds = time.perf_counter() - start
    failed = [row for row in rows if row["error"]] if rows and isinstance(rows[0], dict) else []
    if failed:
        raise SystemExit("%s: %d sets failed: %s" % (label, len(failed), failed[0]["error"]))
    rate = len(sets) / seconds
    print("%-44s %6.1f problems/s  (%d problems in %.2f s)" % (label, rate, len(sets), seconds), flush=True)
    return rate


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--sets", type=int, default=60, help="problems per measurement (default 60)")
    parser.add_argument("--workers", type=int, default=len(os.sched_getaffinity(0)),
                        help="processes of the sweeps (default: every core)")
    args = parser.parse_args()
    sets = [{"height": 1.5 + 0.05 * k} for k in range(args.sets)]
    print("%d nodes per problem, %d problems, %d cores, %d workers" % (
        sphere(2.0).nodes(), len(sets), len(os.sched_getaffinity(0)), args.workers))

    ferrin.solve(sphere(2.0))  # the module loaded, the thread team started
    rates = {}
    rates["one, 1 thread"] = timed("one at a time, 1 thread", sets,
                                   lambda: [ferrin.solve(sphere(**p), threads=1) for p in sets])
    rates["one, all"] = timed("one at a time, all threads", sets,
                              lambda: [ferrin.solve(sphere(**p), threads=0) for p in sets])
    rates["local"] = timed("sweep, %d local processes" % args.workers, sets,
                           lambda: ferrin.sweep(sphere, sets, processes=args.workers))

    from distributed import Client, LocalCluster
    with LocalCluster(n_workers=args.workers, threads_per_worker=1, processes=True, host="127.0.0.1",
                      dashboard_address=None) as cluster, Client(cluster) as client:
        client.wait_for_workers(args.workers, timeout=120)
        ferrin.sweep(sphere, sets[:args.workers], client=client)  # every worker has imported ferrin
        rates["cluster"] = timed("sweep, LocalCluster of %d workers" % args.workers, sets,
                                 lambda: ferrin.sweep(sphere, sets, client=client))
    print("problems per second: local %.1f, LocalCluster %.1f, one at a time %.1f (1 thread) / %.1f (all threads)"
          % (rates["local"], rates["cluster"], rates["one, 1 thread"], rates["one, all"]))


if __name__ == "__main__":
    main()
