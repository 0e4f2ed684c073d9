"""Scale-out: the functions inside Dask's map_partitions and map_blocks on a
LocalCluster of four worker processes, which import the package from the
PYTHONPATH they inherit, against the in-process result."""

import numpy as np
import pytest

import vorlask5

dd = pytest.importorskip("dask.dataframe")
da = pytest.importorskip("dask.array")
distributed = pytest.importorskip("distributed")
pd = pytest.importorskip("pandas")

CODES = 1_200_000


def column():
    rng = np.random.default_rng(6)
    lengths = rng.integers(1, 6, CODES)
    # Codes of random texts of 1 to 5 bytes, made by the package itself.
    texts = [bytes(rng.integers(1, 256, n, dtype=np.uint8)) for n in lengths[:1000]]
    codes = vorlask5.number5(texts)
    return np.resize(codes, CODES) - np.resize([0, 1], CODES) * 7  # a few non-canonical codes too


def test_local_cluster_matches_in_process():
    codes = column()
    frame = pd.DataFrame({"code": codes}, index=pd.RangeIndex(CODES, name="row"))
    want_text = vorlask5.desnumber5(frame["code"])
    want_wide = vorlask5.desnumber3(codes)
    with distributed.LocalCluster(
        n_workers=4, threads_per_worker=1, processes=True, dashboard_address=None
    ) as cluster, distributed.Client(cluster) as client:
        parts = dd.from_pandas(frame, npartitions=8)
        text = parts["code"].map_partitions(vorlask5.desnumber5, meta=("code", object))
        back = text.map_partitions(vorlask5.number5, meta=("code", np.int64))
        blocks = da.from_array(codes, chunks=CODES // 8).map_blocks(vorlask5.desnumber3, dtype=object)
        got_text, got_back, got_wide = client.compute([text, back, blocks], sync=True)
        # The work ran on the workers, not here.
        assert len(client.scheduler_info()["workers"]) == 4
    pd.testing.assert_series_equal(got_text, want_text)
    assert got_back.equals(vorlask5.number5(want_text))
    assert got_wide.tolist() == want_wide.tolist()
