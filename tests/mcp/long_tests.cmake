# The one test that runs for minutes (an agent's call that outlives its client's idle limit)
# starts first and runs beside the rest; no other test takes that long.
set(long_test "SilentLongCallTest.AVideoOfSixMinutesIsAnsweredWithItsFileToAClientAskingNoProgress")
if(TEST "${long_test}")
  set_tests_properties("${long_test}" PROPERTIES COST 1000 LABELS long TIMEOUT 900)
endif()
