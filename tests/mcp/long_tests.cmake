# The one test that runs for minutes (an agent's call that outlives its client's idle limit)
# starts first and runs beside the rest; no other test takes that long.
set_tests_properties("SilentLongCallTest.AVideoOfSixMinutesIsAnsweredWithItsFileToAClientAskingNoProgress"
                     PROPERTIES COST 1000 LABELS long TIMEOUT 900)
