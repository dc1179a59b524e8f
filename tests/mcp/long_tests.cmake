# The one test that runs for minutes (an agent's call that outlives its client's idle limit)
# starts first and runs beside the rest; no other test takes that long.
set_tests_properties("SilentLongCallTest.AVideoOfSixMinutesIsAnsweredWithItsFileToAClientAskingNoProgress"
                     PROPERTIES COST 1000 LABELS long TIMEOUT 900)
# Tests that wait out the polls' own pauses (half a minute to two minutes) start early too, so that they
# run beside the short ones rather than after them.
set_tests_properties("AnswersInServicesPlaceTest.TheCallEndsKeepingTheJobOnceThePollsMetOnlySuchAnswersForTheBound"
                     "AnswersInServicesPlaceTest.AnAnswerOfTheServiceOrNoneStartsTheBoundAfresh"
                     "PassingFailuresTest.PollsRideOutWhatIsNotTheServicesOwnRefusal"
                     PROPERTIES COST 100)
